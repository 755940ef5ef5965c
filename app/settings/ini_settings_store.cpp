#include "app/settings/ini_settings_store.h"

#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>

#include "shared/file_io.h"

namespace vorla {
namespace {

QString qtPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Names are byte strings; each byte becomes one character U+0000..U+00FF and back.
QString qtKey(const std::string& path) { return QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())); }

std::string keyBytes(const QString& key) {
    for (QChar c : key) {
        // Only a hand-edited file has characters beyond one byte; take them as UTF-8.
        if (c.unicode() > 0xFF) return key.toUtf8().toStdString();
    }
    return key.toLatin1().toStdString();
}

QVariant storedForm(const MemorySettingsStore::Value& value) {
    if (auto* number = std::get_if<int64_t>(&value)) return QVariant(static_cast<qlonglong>(*number));
    const std::string& text = std::get<std::string>(value);
    QByteArray bytes = QByteArray::fromStdString(text);
    QString asText = QString::fromUtf8(bytes);
    if (asText.toUtf8() == bytes) return QVariant(asText);
    return QVariant(bytes);
}

// The text of a value read from the file; false when it has no text form.
bool readForm(const QVariant& value, std::string& text) {
    switch (value.typeId()) {
    case QMetaType::QByteArray: text = value.toByteArray().toStdString(); return true;
    case QMetaType::QString: text = value.toString().toUtf8().toStdString(); return true;
    case QMetaType::QStringList:
        // An unquoted value with commas in a hand-edited file.
        text = value.toStringList().join(QLatin1Char(',')).toUtf8().toStdString();
        return true;
    default:
        if (!value.isValid() || !value.canConvert<QString>()) return false;
        text = value.toString().toUtf8().toStdString();
        return true;
    }
}

void parseWith(QSettings& file, std::map<std::string, MemorySettingsStore::Value>& loaded) {
    const QStringList keys = file.allKeys();
    for (const QString& key : keys) {
        std::string text;
        if (!readForm(file.value(key), text)) continue;
        std::string name = normaliseSettingsPath(keyBytes(key));
        if (!name.empty()) loaded[name] = std::move(text);
    }
}

// QSettings keeps what it parsed of a file by name and reuses it while the file's size and time
// stamp look the same, so a file rewritten within the same millisecond could be read stale. Each
// read therefore parses a private copy under a fresh random name (the file itself only when no
// copy can be made). False when the file exists but cannot be read.
bool readFile(const std::string& path, std::map<std::string, MemorySettingsStore::Value>& loaded) {
    QFile in(qtPath(path));
    if (!in.exists()) return true;
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray contents = in.readAll();
    const bool complete = in.error() == QFileDevice::NoError;
    in.close();
    if (!complete) return false;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    std::string copy = (folder / "vorla-settings-XXXXXX").string();
    int fd = mkstemp(copy.data());
    const bool copied = fd >= 0 && writeAll(fd, contents.constData(), static_cast<size_t>(contents.size()));
    if (fd >= 0) close(fd);
    QSettings file(qtPath(copied ? copy : path), QSettings::IniFormat);
    parseWith(file, loaded);
    if (fd >= 0) unlink(copy.c_str());
    return true;
}

std::string homeFolder() {
    const char* home = getenv("HOME");
    if (home && *home) return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

}  // namespace

IniSettingsStore::IniSettingsStore(std::string path) : path_(std::move(path)) {
    std::map<std::string, MemorySettingsStore::Value> loaded;
    try {
        readable_ = readFile(path_, loaded);
    } catch (const std::bad_alloc&) {
        readable_ = false;
        loaded.clear();
    }
    values_.assign(std::move(loaded));
    savedChanges_ = values_.changeCount();
}

IniSettingsStore::~IniSettingsStore() { flush(); }  // flush() catches what it can throw

std::string IniSettingsStore::programSettingsFileName() {
    std::string name(kApplicationTitle);
    for (char& c : name) {
        if (c == '/') c = '-';
    }
    return name + ".ini";
}

std::string IniSettingsStore::programSettingsPath() {
    std::string base;
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        base = config;
    else
        base = homeFolder() + "/.config";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + std::string(kSettingsCompany) + "/" + programSettingsFileName();
}

int64_t IniSettingsStore::readNumber(std::string_view section, std::string_view key, int64_t fallback) const {
    return values_.readNumber(section, key, fallback);
}

std::string IniSettingsStore::readText(std::string_view section, std::string_view key,
                                       std::string_view fallback) const {
    return values_.readText(section, key, fallback);
}

void IniSettingsStore::writeNumber(std::string_view section, std::string_view key, int64_t value) {
    values_.writeNumber(section, key, value);
}

void IniSettingsStore::writeText(std::string_view section, std::string_view key, std::string_view value) {
    values_.writeText(section, key, value);
}

bool IniSettingsStore::contains(std::string_view section, std::string_view key) const {
    return values_.contains(section, key);
}

void IniSettingsStore::deleteSection(std::string_view section) { values_.deleteSection(section); }

void IniSettingsStore::deleteValue(std::string_view section, std::string_view key) {
    values_.deleteValue(section, key);
}

std::vector<std::string> IniSettingsStore::childSections(std::string_view section) const {
    return values_.childSections(section);
}

bool IniSettingsStore::flush() {
    try {
        return writeFile();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool IniSettingsStore::writeFile() {
    std::lock_guard lock(flushMutex_);
    const uint64_t changes = values_.changeCount();
    if (changes == savedChanges_) return true;
    // Replacing a file that could not be read would lose every setting in it.
    if (!readable_) return false;
    const auto snapshot = values_.values();

    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path_);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);

    // The new contents go to a fresh file beside the old one, which replaces it in one step: a
    // crash leaves either the old file or the new one, never a part. A settings file that is a
    // link (kept with the user's other dotfiles) stays a link: the file it points to is
    // replaced. The old file's permissions are kept; a new file is private to the user.
    FileReplacement replacement;
    std::string reason;
    if (!replacement.begin(path_, 0600, reason)) return false;
    bool written = false;
    {
        QSettings file(qtPath(replacement.writePath()), QSettings::IniFormat);
        for (const auto& [name, value] : snapshot) file.setValue(qtKey(name), storedForm(value));
        file.sync();
        written = file.status() == QSettings::NoError;
    }
    if (!written || !replacement.commit(reason)) return false;
    savedChanges_ = changes;
    return true;
}

}  // namespace vorla
