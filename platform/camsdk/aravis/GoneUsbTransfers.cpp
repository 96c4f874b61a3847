#include "GoneUsbTransfers.h"

#include <glib-object.h>
#include <libusb.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace wox {
namespace aravis {
namespace {

using BulkTransfer = int (*)(libusb_device_handle*, unsigned char, unsigned char*, int, int*, unsigned int);

constexpr char kAravisLibrary[] = "libaravis-0.8.so";
constexpr char kBulkTransfer[] = "libusb_bulk_transfer";

// libusb's function, as Aravis called it before; written once by the installation.
BulkTransfer g_libusbBulkTransfer = nullptr;

// The device whose control channel this thread's transfers are of, and whether its loss was
// told.
thread_local ArvDevice* t_device = nullptr;
thread_local bool t_told = false;

int bulkTransferOrSilence(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                          int* transferred, unsigned int timeoutMs)
{
    const int status = g_libusbBulkTransfer(handle, endpoint, data, length, transferred, timeoutMs);
    if (status != LIBUSB_ERROR_NO_DEVICE || t_device == nullptr)
        return status;
    // Aravis tells of it as this transfer returns: told now, the SDK lets every caller go
    // while the transfer waits.
    if (!t_told) {
        t_told = true;
        g_signal_emit_by_name(t_device, "control-lost");
    }
    // A device gone stays gone (plugged back in, it is another device with handles of its
    // own). Without a time-out (0) the transfer would have waited for ever, and fails.
    if (timeoutMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return status;
}

// Where Aravis keeps the address of one function it imports (its global offset table), and
// whether that memory is made read-only after loading.
struct ImportSlot {
    void** slot = nullptr;
    bool readOnly = false;
    bool boundAtLoad = false;  // the slot already holds the function itself
    std::string why;
};

// An address of the object's dynamic section: relocated by the dynamic linker where its
// dynamic section is writable, an offset into the object where it is not.
template <typename T>
T* dynamicAddress(const dl_phdr_info* info, ElfW(Addr) value)
{
    return reinterpret_cast<T*>(value < info->dlpi_addr ? info->dlpi_addr + value : value);
}

ImportSlot findImport(const dl_phdr_info* info, const char* name)
{
    ImportSlot found;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    if (dynamic == nullptr) {
        found.why = "Aravis's library has no dynamic section";
        return found;
    }
    const ElfW(Sym)* symbols = nullptr;
    const char* strings = nullptr;
    const ElfW(Rela)* tables[2] = {nullptr, nullptr};  // the function calls', the data's
    size_t sizes[2] = {0, 0};
    bool rela = true;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symbols = dynamicAddress<const ElfW(Sym)>(info, d->d_un.d_ptr); break;
        case DT_STRTAB: strings = dynamicAddress<const char>(info, d->d_un.d_ptr); break;
        case DT_JMPREL: tables[0] = dynamicAddress<const ElfW(Rela)>(info, d->d_un.d_ptr); break;
        case DT_PLTRELSZ: sizes[0] = d->d_un.d_val; break;
        case DT_RELA: tables[1] = dynamicAddress<const ElfW(Rela)>(info, d->d_un.d_ptr); break;
        case DT_RELASZ: sizes[1] = d->d_un.d_val; break;
        case DT_PLTREL: rela = d->d_un.d_val == DT_RELA; break;
        case DT_FLAGS: found.boundAtLoad = found.boundAtLoad || (d->d_un.d_val & DF_BIND_NOW) != 0; break;
        case DT_FLAGS_1: found.boundAtLoad = found.boundAtLoad || (d->d_un.d_val & DF_1_NOW) != 0; break;
        default: break;
        }
    }
    if (symbols == nullptr || strings == nullptr || !rela) {
        found.why = "Aravis's library has no symbol table or relocations of a kind known here";
        return found;
    }
    for (int t = 0; t < 2 && found.slot == nullptr; ++t) {
        for (size_t i = 0; tables[t] != nullptr && i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
#if defined(__LP64__)
            const size_t symbol = ELF64_R_SYM(tables[t][i].r_info);
#else
            const size_t symbol = ELF32_R_SYM(tables[t][i].r_info);
#endif
            if (symbol != 0 && std::strcmp(strings + symbols[symbol].st_name, name) == 0) {
                found.slot = reinterpret_cast<void**>(info->dlpi_addr + tables[t][i].r_offset);
                break;
            }
        }
    }
    if (found.slot == nullptr) {
        found.why = std::string("Aravis's library does not import ") + name;
        return found;
    }
    const auto at = reinterpret_cast<ElfW(Addr)>(found.slot);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type == PT_GNU_RELRO && at >= info->dlpi_addr + p.p_vaddr &&
            at < info->dlpi_addr + p.p_vaddr + p.p_memsz)
            found.readOnly = true;
    }
    return found;
}

}  // namespace

std::string waitOutTransfersToGoneDevices()
{
    static const std::string outcome = [] {
        struct Search {
            ImportSlot import;
            bool seen = false;
        } search;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                auto* s = static_cast<Search*>(data);
                if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, kAravisLibrary) == nullptr)
                    return 0;
                s->seen = true;
                s->import = findImport(info, kBulkTransfer);
                return 1;
            },
            &search);
        if (!search.seen)
            return std::string("Aravis's library is not loaded");
        ImportSlot& import = search.import;
        if (import.slot == nullptr)
            return import.why;
        // Bound at load, the slot holds what Aravis calls; bound lazily, it may still hold the
        // way to the binding, and the process's first definition is the one it would bind.
        void* libusb = import.boundAtLoad ? *import.slot : dlsym(RTLD_DEFAULT, kBulkTransfer);
        if (libusb == nullptr)
            return std::string("libusb's bulk transfer is not found");
        g_libusbBulkTransfer = reinterpret_cast<BulkTransfer>(libusb);
        const long page = sysconf(_SC_PAGESIZE);
        void* first = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(import.slot) & ~uintptr_t(page - 1));
        if (import.readOnly && mprotect(first, size_t(page), PROT_READ | PROT_WRITE) != 0)
            return std::string("Aravis's imports cannot be written: ") + std::strerror(errno);
        __atomic_store_n(import.slot, reinterpret_cast<void*>(&bulkTransferOrSilence), __ATOMIC_RELEASE);
        if (import.readOnly)
            mprotect(first, size_t(page), PROT_READ);
        return std::string();
    }();
    return outcome;
}

ControlTransfersOf::ControlTransfersOf(ArvDevice* device) : m_outer(t_device), m_outerTold(t_told)
{
    t_device = device;
    t_told = false;
}

ControlTransfersOf::~ControlTransfersOf()
{
    t_device = m_outer;
    t_told = m_outerTold;
}

}  // namespace aravis
}  // namespace wox
