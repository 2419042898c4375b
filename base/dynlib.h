// Shared libraries opened at their first use, so that a program that never needs one never
// loads it: SDL for the window, libpng for pictures, libcdio for real drives, the sound
// libraries for sound files.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace dynlib {

// A library and the functions looked up in it; the first thing missing is kept as the error,
// and nothing is looked up after it.
class Library {
 public:
  // `what` names the library in the error ("libpng").
  Library(const char* soname, const char* what) : what_(what) {
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = dlerror();
  }
  template <typename F>
  void Find(const char* name, F* out) {
    if (!error_.empty()) return;
    *out = reinterpret_cast<F>(dlsym(handle_, name));
    if (!*out) error_ = what_ + " has no " + name;
  }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // The library is kept open for the program's life: the functions found point into it.
  void* handle() const { return handle_; }

 private:
  std::string what_, error_;
  void* handle_ = nullptr;
};

// The table of functions that `fill(&table, &error)` looks up, filled once for the whole
// program; null with `error` set when that failed. One `Table` type a library.
template <typename Table, typename Fill>
const Table* Once(Fill fill, std::string* error) {
  static Table table;
  static std::string failure;
  static bool ok = false;
  static std::once_flag once;
  std::call_once(once, [&] { ok = fill(&table, &failure); });
  if (!ok) *error = failure;
  return ok ? &table : nullptr;
}

}  // namespace dynlib
