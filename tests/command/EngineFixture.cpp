// The fixture is header-only; this file gives its Q_OBJECT class a home
// for the meta-object compiler.
#include "tests/command/EngineFixture.h"
