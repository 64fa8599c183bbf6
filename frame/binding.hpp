// binding.hpp - what a binding file needs: declarations, the engine calls and the version gates.
#pragma once

#include "decl.hpp"
#include "fast.hpp"
#include "slot.hpp"

#include "engine.h"
#include "gates.hpp"
