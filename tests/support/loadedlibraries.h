#pragma once

// Which shared libraries the test program names to be mapped at its start, and which are
// mapped now: a library the program loads only when it needs it is in the second list once
// used, never in the first.

#include <cstring>
#include <string>
#include <vector>

#include <elf.h>
#include <link.h>

namespace testsupport {

// The program's DT_NEEDED entries.
inline std::vector<std::string> LibrariesNamedAtStart()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& found = *static_cast<std::vector<std::string>*>(data);
            const ElfW(Dyn)* dynamic = nullptr;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
                    dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            const char* strings = nullptr;
            for (const ElfW(Dyn)* d = dynamic; d && d->d_tag != DT_NULL; ++d)
                if (d->d_tag == DT_STRTAB)
                    strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
            for (const ElfW(Dyn)* d = dynamic; d && strings && d->d_tag != DT_NULL; ++d)
                if (d->d_tag == DT_NEEDED)
                    found.emplace_back(strings + d->d_un.d_val);
            return 1; // the program itself comes first
        },
        &names);
    return names;
}

// Whether a library whose file name holds `name` ("libcurl.so") is mapped now.
inline bool IsLibraryLoaded(const char* name)
{
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->name))
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

} // namespace testsupport
