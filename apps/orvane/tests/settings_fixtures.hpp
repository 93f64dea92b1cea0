// Records the settings tests share.
#pragma once

#include "settings/settings.hpp"

namespace orvane::test {

// A record with a value in every field, every list filled and every variant of the nested
// records used; the content of data/settings/golden/full.toml. Holds no Pending receipt, since a
// load turns those into Unknown.
Settings full_settings();

// What any file that was read but holds none of the key-presence keys loads as: the defaults
// with onboarding and the configuration guide marked complete.
Settings read_baseline();

}  // namespace orvane::test
