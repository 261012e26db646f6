#pragma once
// Configuration values of the player engine.

#include "lumora_version.h"

// The product's web site (one value of the build), named in the message shown
// when the player's decoder modules are missing.
inline constexpr char kProductSiteAddress[] = LUMORA_PRODUCT_SITE;

// The folder of the decoder modules beside the executable.
inline constexpr char kFiltersFolderName[] = "Filters";
