// The plain form: the image's 819200 bytes as they are, cylinder by cylinder.
#pragma once

#include "image/form_layout.h"

LayoutPlan plain_plan();
