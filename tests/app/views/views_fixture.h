#pragma once
// The view tests' main window: see program_fixture.h.

#include "program_fixture.h"
