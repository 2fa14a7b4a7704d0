// The disk's label, bytes 210 to 219 of the first directory slot, set or cleared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "host/result.h"
#include "image/disk_image.h"

// Why a label is not set, as the reason of the failure.
enum class LabelFault {
  kSamdosDisk = 1,   // the kind byte, byte 255 of the first slot, is 255: SAMDOS keeps none
  kBdosDisk,         // a BDOS disk, whose label runs on into bytes 250 to 255
  kForeignFirstFile,  // the first slot holds a file of types 1 to 13, whose fields are there
  kBadLabel,         // none, more than 10 bytes, a first byte 0 or 255 or a zero byte in it
};

// Whether bytes can be a label: 1 to 10 of them, no zero byte (which ends a label), and a
// first byte other than 255 or '*' (which read as none).
bool is_valid_label(std::span<const std::uint8_t> label);

// Sets the label to `label` (its bytes, zero after its end), or clears it (all ten bytes
// zero) for none; marks the image unsaved. Refused, with the image unchanged, for a LabelFault.
Status set_disk_label(DiskImage& disk, std::optional<std::span<const std::uint8_t>> label);
