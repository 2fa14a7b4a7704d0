// Which of its failures image/ met, in Failure::reason: one enumeration for the image forms,
// their containers and the bytes they read, since a failure of the bytes can travel out
// through ImageReader as it is.
#pragma once

enum class ImageReason {
  kNone,
  kSeveralMembers,  // a zip of several image members and none named: ImageReader::members() has them
  kCutShort,        // the bytes end before what was asked of them: a file, a container's data, a record
};
