/*
 * Defines an empty function, so calling it changes no state.
 */
#include "hooks.h"

void quor_win_binary_stdio() {}
