// The input device table ("KEYBOARD", "MOUSE") with use counts and the keyboard poll.
#include "input/input.h"

#include <cstdio>
#include <cstring>

#include "input/key.h"
#include "kernel/syserror.h"

// Looks up an input device by exact name in a fixed table and shares it through a use count, so
// the device starts with its first open and stops with its last close. In between, a caller runs
// the record's poll, which for the keyboard copies the key module's fetched key into that same
// record. Callers share the record, so one user's poll changes what the others read.
static const char rcsid[] = "$Id: INPUT.C 1.7 1996/05/11 16:40:22 zorvath Exp $";

namespace {

int keyboard_open() { return key_install(); }
void keyboard_close() { key_remove(); }

int keyboard_poll(InputDevice* device) {
  // With no key fetched the shift bits are cleared too, so modifiers held on their own do not show
  // in the record.
  if (key_fetch()) {
    device->key = key_fetched_scan;
    device->ascii = key_fetched_ascii;
    device->shift = key_fetched_shift;
  } else {
    device->key = 0;
    device->ascii = 0;
    device->shift = 0;
  }
  return device->key;
}

// No act sets up a mouse device: it is never available.
int mouse_open() { return 0; }
void mouse_close() {}
int mouse_poll(InputDevice* device) { return device->key; }

InputDevice keyboard{.name = "KEYBOARD", .kind = 2, .open = keyboard_open, .close = keyboard_close,
                     .poll = keyboard_poll, .users = 0, .shift = 0, .key = 0, .ascii = 0};
InputDevice mouse{.name = "MOUSE", .kind = 0, .open = mouse_open, .close = mouse_close,
                  .poll = mouse_poll, .users = 0, .shift = 0, .key = 0, .ascii = 0};

}  // namespace

InputDevice* const input_devices[] = {&keyboard, &mouse, nullptr};

InputDevice* inputOpen(const char* name) {
  InputDevice* device = nullptr;
  for (InputDevice* const* d = input_devices; *d; d++) {
    if (std::strcmp((*d)->name, name) == 0) {
      device = *d;
      break;
    }
  }
  if (!device) {
    debug_printf("inputOpen: device \"%s\" not found\n", name);
    return nullptr;
  }
  // Only the step from 0 to 1 users starts the device. A failed start leaves the count at 0, so a
  // later call tries again.
  if (device->users == 0) {
    if (!device->open()) {
      debug_printf("inputOpen: device \"%s\" is not available\n", name);
      return nullptr;
    }
    debug_printf("inputOpen: device \"%s\" initialized\n", name);
  }
  debug_printf("inputOpen: device \"%s\" opened (%d)\n", name, device->users);
  device->users += 1;
  return device;
}

void inputClose(InputDevice* device) {
  if (!device) sys_error("inputClose: null device\n", rcsid, "input.c", 168);
  // The pointer is matched against the table before its fields are read, since an unknown pointer
  // may not address a device record at all.
  bool known = false;
  for (InputDevice* const* d = input_devices; *d; d++) known = known || *d == device;
  if (!known) sys_error("inputClose: illegal device structure", rcsid, "input.c", 187);
  if (device->users <= 0) {
    static char message[96];
    std::snprintf(message, sizeof message, "inputClose: device \"%s\" is not open", device->name);
    sys_error(message, rcsid, "input.c", 196);
  }
  if (device->users == 1) {
    device->close();
    debug_printf("inputClose: device \"%s\" deinitialized\n", device->name);
  }
  device->users -= 1;
  debug_printf("inputClose: device \"%s\" closed (%d)\n", device->name, device->users);
}
