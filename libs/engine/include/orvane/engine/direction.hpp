// The two translation directions of a meeting. The type lives with the shared vocabulary in
// orvane_api (the service sessions' relay headers name it too); this header keeps the engine's
// include path working.
#pragma once

#include "orvane/api/direction.hpp"
