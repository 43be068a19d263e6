// The sanitizer's allocator settings for the pylon plug-ins' test programs.

#if defined(__SANITIZE_ADDRESS__)
// The memory-exhaustion tests ask for an impossible block: the allocator must say no, not abort.
// Visible, so that the sanitizer's runtime finds it.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif
