/*
 * Checks the text that belongs to each error number by converting the CP932 result back to UTF-8
 * and comparing it with the expected wording.
 */
#include "engine/playback/errors.h"

#include <gtest/gtest.h>

#include "shared/cp932.h"

namespace vorla {
namespace {

TEST(ErrorMessages, TableTextsAndTheGenericText) {
    struct Case {
        uint32_t number;
        const char* utf8;
    } cases[] = {
        {0, ""},
        {1, "メモリが足りません"},
        {2, "MIDIファイルのフォーマットが不正です"},
        {3, "MIDIデバイスが使用不能です"},
        {4, "マルチメディアタイマーが使えません"},
        {5, "指定されたMIDIﾌｧｲﾙが見つかりません"},
        {6, "音色ファイルをオープンできません"},
        {7, "音色ファイルのフォーマットが不正です"},
        {8, "タイマーの分解能が設定できません"},
        {9, "midiOutPrepareHeaderが失敗しました"},
        {10, "midiStreamRestartが失敗しました"},
        {11, "midiStreamOutが失敗しました"},
        {12, "テンポラリファイルが作成できません"},
        {13, "SMFナイフによる変換に失敗しました"},
        {14, "スレッドを開始できません"},
        {15, "libvorla95.so内でエラーが発生しました。\n\rエラー番号は15。"},
        {4000000000u, "libvorla95.so内でエラーが発生しました。\n\rエラー番号は4000000000。"},
    };
    // Numbers 15 and 4000000000 have no text of their own and get the generic one with the number
    // printed in it; the second is above 2^31, so it must be printed as unsigned.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::string cp = errorMessageCp932(c.number);
        EXPECT_EQ(cp932::toUtf8(cp), c.utf8);
        // Handed out as CP932: a double-byte text is not its UTF-8 bytes.
        if (c.number == 1) {
            EXPECT_NE(cp, c.utf8);
            // Nine characters of two bytes each make 18; the same text takes 27 bytes in UTF-8.
            EXPECT_EQ(cp.size(), 18u);
        }
    }
}

}  // namespace
}  // namespace vorla
