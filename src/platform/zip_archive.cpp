#include "platform/zip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <system_error>

namespace tova {
namespace {

std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string archiveErrorText(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

// Opens for reading; nullptr with `error` set.
zip_t* openForReading(const std::filesystem::path& archive, std::string& error) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) error = zipErrorText(code);
    return za;
}

}  // namespace

bool writeZip(const std::filesystem::path& archive, const std::vector<ZipSource>& entries, std::string& error) {
    std::error_code ec;
    auto temporary = archive;
    temporary += ".part";
    std::filesystem::remove(temporary, ec);
    int code = 0;
    zip_t* za = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        error = zipErrorText(code);
        return false;
    }
    for (const auto& entry : entries) {
        zip_source_t* source = zip_source_file(za, entry.file.c_str(), 0, -1);
        zip_int64_t index = source ? zip_file_add(za, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            error = entry.name + ": " + archiveErrorText(za);
            if (source) zip_source_free(source);
            zip_discard(za);
            std::filesystem::remove(temporary, ec);
            return false;
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The bytes are read and written here; a failure leaves no archive behind.
    if (zip_close(za) != 0) {
        error = archiveErrorText(za);
        zip_discard(za);
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, archive, ec);
    if (ec) {
        error = ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool listZip(const std::filesystem::path& archive, std::vector<ZipEntryInfo>& entries, std::string& error) {
    entries.clear();
    zip_t* za = openForReading(archive, error);
    if (!za) return false;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) {
            error = archiveErrorText(za);
            zip_discard(za);
            return false;
        }
        ZipEntryInfo info;
        info.name = st.name ? st.name : "";
        info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            info.link = S_ISLNK(attributes >> 16);
        entries.push_back(std::move(info));
    }
    zip_discard(za);
    return true;
}

bool extractZipEntry(const std::filesystem::path& archive, const std::string& name,
                     const std::filesystem::path& target, std::string& error) {
    zip_t* za = openForReading(archive, error);
    if (!za) return false;
    std::error_code ec;
    bool ok = false;
    zip_file_t* in = zip_fopen(za, name.c_str(), 0);
    if (!in) {
        error = name + ": " + archiveErrorText(za);
    } else {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        char buffer[1 << 16];
        zip_int64_t got = 0;
        while (out && (got = zip_fread(in, buffer, sizeof buffer)) > 0) out.write(buffer, got);
        if (got < 0)
            error = name + ": " + zip_error_strerror(zip_file_get_error(in));
        else if (!out.flush())
            error = target.filename().string() + ": cannot be written";
        else
            ok = true;
        zip_fclose(in);
    }
    zip_discard(za);
    if (!ok) std::filesystem::remove(target, ec);
    return ok;
}

}  // namespace tova
