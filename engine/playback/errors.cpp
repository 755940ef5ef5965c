/*
 * Maps an engine error number to its user-visible text, and builds the CP932 message from the
 * table's UTF-8 entry or, past the table's end, from a generic sentence carrying the number.
 */
#include "engine/playback/errors.h"

#include <cstdio>

#include "shared/cp932.h"

namespace vorla {

const char* errorTextUtf8(uint32_t number) noexcept {
    // The position is the error number, so entries keep the order of ErrorNumber: index 12 is
    // kErrTempFile.
    static const char* const kTexts[] = {
        "",
        "メモリが足りません",
        "MIDIファイルのフォーマットが不正です",
        "MIDIデバイスが使用不能です",
        "マルチメディアタイマーが使えません",
        "指定されたMIDIﾌｧｲﾙが見つかりません",
        "音色ファイルをオープンできません",
        "音色ファイルのフォーマットが不正です",
        "タイマーの分解能が設定できません",
        "midiOutPrepareHeaderが失敗しました",
        "midiStreamRestartが失敗しました",
        "midiStreamOutが失敗しました",
        "テンポラリファイルが作成できません",
        "SMFナイフによる変換に失敗しました",
        "スレッドを開始できません",
    };
    return number < sizeof kTexts / sizeof kTexts[0] ? kTexts[number] : nullptr;
}

std::string errorMessageCp932(uint32_t number) {
    if (const char* text = errorTextUtf8(number)) return cp932::fromUtf8Lossy(text);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "libvorla95.so内でエラーが発生しました。\n\rエラー番号は%u。", number);
    return cp932::fromUtf8Lossy(buffer);
}

}  // namespace vorla
