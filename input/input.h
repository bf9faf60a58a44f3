// Input devices opened by name ("KEYBOARD", "MOUSE") and read through one record.
#pragma once

struct InputDevice {
  const char* name;
  int kind;                         // 2 keyboard, 0 mouse
  int (*open)();                    // nonzero when the device could be started
  void (*close)();
  int (*poll)(InputDevice* device); // the device's current key, 0 for none
  int users;                        // opens not yet closed
  int shift;                        // modifier bits of the fetched key
  int key;                          // scan code of the fetched key
  int ascii;                        // character of the fetched key
};

// The device named exactly `name`, started on its first open; null (and a debug log line) when
// there is none or it cannot be started. Main flow.
InputDevice* inputOpen(const char* name);
// One close per open; the last one stops the device. Misuse is fatal. Main flow.
void inputClose(InputDevice* device);
// The device table, ended by a null entry (for tests and the editor's device list).
extern InputDevice* const input_devices[];
