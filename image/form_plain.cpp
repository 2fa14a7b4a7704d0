// The plain form's sectors.
#include "image/form_plain.h"

// Gives every sector 512 whole bytes at its index times 512, so index 3 lies at 1536.
LayoutPlan plain_plan() {
  LayoutPlan plan;
  plan.layout = ImageLayout::kPlain;
  plan.sectors.resize(kImageSectors);
  for (std::size_t index = 0; index < kImageSectors; ++index)
    plan.sectors[index] = SectorPlace{index * kSectorSize, kSectorSize};
  return plan;
}
