// Setup-file bytes as the plug-in reads them: through its own source, over
// the bytes in memory or over a scratch file on disk holding exactly them
// (the file's path goes with the object). Both read the same; the file also
// goes through the buffer's refills.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RunProgram.h"
#include "setup/ZLV_SetupSource.h"

enum class Through { Memory, File };

class SetupBytes {
public:
    SetupBytes(std::string bytes, Through through = Through::Memory)
        : bytes_(std::move(bytes)), source_(std::make_unique<ZLV_SetupSource>())
    {
        if (through == Through::Memory) {
            ZLV_StartSetupText(source_.get(), bytes_.data(), bytes_.size());
            ok_ = true;
            return;
        }
        // Named by process and count: test programs run side by side, and
        // under Wine, without address randomisation, two of them can hold
        // this object at the same address.
        static int n = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("zlv-scratch-" + std::to_string(processId()) + "-" + std::to_string(++n) + ".ini");
        std::ofstream(path_, std::ios::binary) << bytes_;
        ok_ = ZLV_OpenSetupSource(source_.get(), path_.string().c_str());
    }
    ~SetupBytes()
    {
        ZLV_CloseSetupSource(source_.get());
        if (!path_.empty()) {
            std::error_code ec;
            std::filesystem::remove(path_, ec);
        }
    }
    SetupBytes(const SetupBytes&) = delete;
    SetupBytes& operator=(const SetupBytes&) = delete;

    explicit operator bool() const { return ok_; }
    ZLV_SetupSource* get() { return source_.get(); }

private:
    std::string bytes_;
    std::unique_ptr<ZLV_SetupSource> source_;
    std::filesystem::path path_;
    bool ok_ = false;
};
