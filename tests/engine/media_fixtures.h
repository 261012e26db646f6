#pragma once
// The engine tests take their media files from the shared fixture library
// (test_media.h lists them).

#include "test_media.h"

namespace etest {
using tmedia::Fixture;
}  // namespace etest
