// The package check on arbitrary files given as upload ZIPs: whatever the
// archive holds, the check ends in findings or a StampError, within the
// fuzzer's memory and time limits.

#include "fuzz_scratch.h"
#include "fuzz_target.h"
#include "processing/base/stamp_error.h"
#include "processing/store/package_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_qt_messages();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = write_scratch_file(QStringLiteral("upload.zip"), bytes);
    try {
        const PackageCheck check = check_upload_zip(path);
        // A set without its files always has something to say.
        FUZZ_ASSERT(check.stickers > 0 || check.count(Severity::Failure) > 0);
        for (const CheckedFile& file : check.files) {
            for (const Finding& finding : file.findings)
                FUZZ_ASSERT(!finding.text.isEmpty());
        }
    } catch (const StampError& error) {
        FUZZ_ASSERT(!error.description().isEmpty());
    }
    return 0;
}
