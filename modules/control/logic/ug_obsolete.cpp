/*
 * Adds the user's notice to the normal start of a unit.
 */
#include "modules/control/logic/ug_obsolete.h"

void ug_obsolete::open() {
    ug_base::open();
    post_message(kObsoleteMessage);
}
