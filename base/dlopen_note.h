// The libraries a program opens at run time (dynlib.h) are not among its ELF dependencies, so a
// packager's tools would not see them. Each is named in a note of the program's own instead:
// section ".note.dlopen", owner "FDO", type 0x407c0c0a, a JSON array of what the program opens
// ({"feature", "description", "priority", "soname": [...]}), which packaging tools read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dynlib {

template <size_t N>
struct DlopenNote {
  uint32_t nameSize, descriptionSize, type;
  char owner[4];
  alignas(4) char json[N];
};

template <size_t N>
constexpr DlopenNote<N> MakeDlopenNote(const char (&json)[N]) {
  DlopenNote<N> note{4, static_cast<uint32_t>(N), 0x407c0c0a, {'F', 'D', 'O', '\0'}, {}};
  for (size_t i = 0; i < N; ++i) note.json[i] = json[i];
  return note;
}

}  // namespace dynlib

// One library the program opens: `priority` is "required", "recommended" or "suggested".
#define KOLIBRI_DLOPEN_NOTE(variable, feature, description, priority, soname)                 \
  [[gnu::used, gnu::section(".note.dlopen")]] alignas(4) static const auto variable =         \
      ::dynlib::MakeDlopenNote("[{\"feature\":\"" feature "\",\"description\":\"" description \
                               "\",\"priority\":\"" priority "\",\"soname\":[\"" soname "\"]}]")
