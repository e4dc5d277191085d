// The main callback that the OS library's start-up service calls.
#pragma once

#include "platform/KivoAPI.h"

// Copies the arguments, brackets the launcher between the toolkit's set-up and tear-down; always 0.
int user_main(List<char*>* arguments);
