// Keeps the program part runnable on C library 2.34: the two symbols a build on a newer C
// library binds to a newer version are routed here (the linker's --wrap) and served by what
// 2.34 has.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

// hypot: the version libm gained in 2.35 computes the same as the older one.
extern "C" double OldHypot(double, double);
__asm__(".symver OldHypot,hypot@GLIBC_2.2.5");

extern "C" double __wrap_hypot(double x, double y) { return OldHypot(x, y); }

// _dl_find_object (2.35), which the static unwinder of the C++ runtime asks for the unwind
// table of a code address: the same answer from dl_iterate_phdr, which every C library has.
namespace {

// The layout of struct dl_find_object in the C library's <dlfcn.h> (2.35).
struct FoundObject {
  unsigned long long flags;
  void* mapStart;
  void* mapEnd;
  struct link_map* linkMap;
  void* ehFrame;
  unsigned long long reserved[7];
};

struct Search {
  uintptr_t pc;
  FoundObject* result;
  bool found;
};

int LookAtObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  uintptr_t low = UINTPTR_MAX, high = 0;
  bool holds = false;
  const ElfW(Phdr)* ehFrame = nullptr;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_GNU_EH_FRAME) ehFrame = &segment;
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    const uintptr_t end = start + segment.p_memsz;
    if (start < low) low = start;
    if (end > high) high = end;
    if (search->pc >= start && search->pc < end) holds = true;
  }
  if (!holds) return 0;
  std::memset(search->result, 0, sizeof *search->result);
  search->result->mapStart = reinterpret_cast<void*>(low);
  search->result->mapEnd = reinterpret_cast<void*>(high);
  search->result->ehFrame =
      ehFrame != nullptr ? reinterpret_cast<void*>(info->dlpi_addr + ehFrame->p_vaddr) : nullptr;
  search->found = true;
  return 1;
}

}  // namespace

extern "C" int __wrap__dl_find_object(void* pc, FoundObject* result) {
  Search search{reinterpret_cast<uintptr_t>(pc), result, false};
  dl_iterate_phdr(&LookAtObject, &search);
  return search.found ? 0 : -1;
}
