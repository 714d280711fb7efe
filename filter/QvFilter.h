// The abstract filter object that the package-group exports build on their
// stack for one call. While it exists, machine faults on the calling thread
// are translated into the thrown int 9 (see platform/FaultTranslation.h);
// its destruction puts the thread's previous translator back. It carries
// the copy of the host's parameter block and the filter-information block,
// both zero until a driver fills them. Tested by tests/filter/QvFilterTest.cpp.
#pragma once

#include <cstdint>
#include <cstring>

#include "xlsxfilter.h"

#include "filter/NonCopyable.h"
#include "platform/FaultTranslation.h"

namespace Vexlor {

class QvFilter : public NonCopyable {
public:
    QvFilter();
    virtual ~QvFilter();

    // One import of data into a new host document stored at *out.
    virtual std::uint16_t Import(const BYTE* data, std::uint32_t size, HGLOBAL* out) = 0;
    virtual std::uint16_t Export(const BYTE* data, std::uint32_t size, HGLOBAL* out, DWORD* outSize) = 0;
    virtual void GetInfoPair(std::uint32_t* first, std::uint32_t* second) = 0;
    virtual std::uint16_t GetInfoWord22() = 0;
    virtual std::uint16_t GetInfoWord16() = 0;
    virtual std::uint16_t GetInfoWord20() = 0;
    virtual std::uint16_t GetInfoWord18() = 0;
    virtual std::uint16_t GetInfoWord24() = 0;
    // kind 1: the workbook's sheet names as a list block; other kinds throw 9.
    virtual HGLOBAL GetPartNames(const BYTE* data, std::uint32_t size, std::uint32_t kind) = 0;

    FilterParams& Params() { return params_; }
    FilterInfo& Info() { return info_; }

    // The u32 of the parameter copy at a byte offset (the fields are unaligned).
    [[nodiscard]] std::uint32_t ParamU32(std::size_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, params_.bytes + offset, sizeof value);
        return value;
    }

protected:
    FilterParams params_;
    FilterInfo info_;

private:
    Platform::FaultTranslator previousTranslator_;
};

// The translator a filter object installs: every machine fault becomes the
// thrown int 9 (after a stack overflow the stack guard is made usable first).
[[noreturn]] void TranslateStructuredException(std::uint32_t code, Platform::FaultRecord* record);

}  // namespace Vexlor
