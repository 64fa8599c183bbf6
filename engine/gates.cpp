// gates.cpp - the build date code that the version gates compare with.
#include "gates.hpp"

namespace pyqul::engine {

int vers_quldll = 0;

} // namespace pyqul::engine
