// The act-one running order.
#include "act_one/script.h"

static const char rcsid[] = "$Id: SCRIPT.C 1.7 1996/05/24 23:12:40 zorvath Exp $";

void act_one_script() {
  (void)rcsid;
}
