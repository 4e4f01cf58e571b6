// The operator's messages, worded from the facts of each failure, for Linux and for Windows.
#include "Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Failures print the text, not QString's bytes.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vorelin {
namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

constexpr auto kLinux = Platform::Linux;
constexpr auto kWindows = Platform::Windows;

LinkFacts At(int port, const char* device, const char* reason = "", SystemCause cause = SystemCause::Unknown)
{
    LinkFacts facts;
    facts.port = port;
    facts.device = Q(device);
    facts.reason = Q(reason);
    facts.cause = cause;
    return facts;
}

LinkFacts WithTrap(LinkFacts facts, DeviceTrap trap)
{
    facts.trap = trap;
    return facts;
}

LinkFacts WithPorts(LinkFacts facts, std::vector<ExistingPort> ports)
{
    facts.ports = std::move(ports);
    return facts;
}

LinkFacts Entered(const char* text)
{
    LinkFacts facts;
    facts.entered = Q(text);
    return facts;
}

const std::vector<ExistingPort> kPorts{
    {1, Q("/dev/ttyUSB0"), {Q("USB-SERIAL CH340"), Q("QinHeng"), Q("A1B2"), Q("usb-1a86_USB_Serial-if00-port0")}},
    {4, Q("/dev/pts/3"), {}},
};
const std::vector<ExistingPort> kWindowsPorts{
    {3, Q("COM3"), {Q("通信ポート"), Q("(標準ポート)"), {}, {}}},
    {5, Q("COM5"), {Q("USB-SERIAL CH340"), {}, {}, {}}},
};

struct MessageCase {
    const char* name;
    Platform platform;
    LinkFailure failure;
    LinkFacts facts;
    const char* exact; // nullptr: check only the parts below
    std::vector<const char*> says;
    std::vector<const char*> never;
};

class FailureWording : public ::testing::TestWithParam<MessageCase> { };

TEST_P(FailureWording, SaysWhatHappenedAndTheFix)
{
    const auto& c = GetParam();
    const QString message = FailureMessage(LinkError(c.failure, c.facts), c.platform);
    if (c.exact != nullptr) {
        EXPECT_EQ(message, Q(c.exact));
    }
    for (const char* part : c.says) {
        EXPECT_TRUE(message.contains(Q(part))) << "missing 「" << part << "」 in\n" << message.toStdString();
    }
    for (const char* part : c.never) {
        EXPECT_FALSE(message.contains(Q(part))) << "unwanted 「" << part << "」 in\n" << message.toStdString();
    }
}

struct PortTextCase {
    const char* name;
    PortReading::Kind kind;
    const char* entered;
    const char* exact;
};

class PortTextWording : public ::testing::TestWithParam<PortTextCase> { };

// The panel's own failure: the text named no port, so the link was never asked.
TEST_P(PortTextWording, SaysWhatWasWrongWithTheText)
{
    const auto& c = GetParam();
    EXPECT_EQ(PortTextMessage({c.kind}, Q(c.entered)), Q(c.exact));
}

INSTANTIATE_TEST_SUITE_P(Texts, PortTextWording,
    ::testing::Values(
        PortTextCase{"empty", PortReading::Kind::Empty, "",
            "ポート番号が入っていません。1 から 255 までの番号を半角数字で入れて「通信開始」を押してください。"},
        PortTextCase{"spaces_only", PortReading::Kind::Empty, "   ",
            "ポート番号が入っていません。1 から 255 までの番号を半角数字で入れて「通信開始」を押してください。"},
        PortTextCase{"not_a_number", PortReading::Kind::NotANumber, "abc",
            "「abc」はポート番号として読めません。1 から 255 "
            "までの番号を半角数字で入れて「通信開始」を押してください。"},
        PortTextCase{"too_large_for_16_bits", PortReading::Kind::OutOfRange, "32768",
            "ポート番号「32768」は使えません。1 から 255 までの番号を半角数字で入れて「通信開始」を押してください。"}),
    [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Failures, FailureWording,
    ::testing::Values(
        MessageCase{"not_open", kLinux, LinkFailure::NotOpen, {},
            "ポートが開いていません。ポート番号を確かめて「通信開始」を押してください。", {}, {}},
        MessageCase{"not_open_windows", kWindows, LinkFailure::NotOpen, {},
            "ポートが開いていません。ポート番号を確かめて「通信開始」を押してください。", {}, {}},
        MessageCase{"number_zero", kLinux, LinkFailure::NumberRefused, At(0, ""),
            "ポート番号「0」は使えません。1 から 255 までの番号を半角数字で入れて「通信開始」を押してください。", {},
            {}},
        MessageCase{"number_too_large", kWindows, LinkFailure::NumberRefused, At(256, ""),
            "ポート番号「256」は使えません。1 から 255 までの番号を半角数字で入れて「通信開始」を押してください。", {},
            {}},
        MessageCase{"settings", kLinux, LinkFailure::SettingsRefused, Entered("9600,x,8,1"),
            "回線の設定「9600,x,8,1」は正しくありません。", {}, {}},
        MessageCase{"permission_linux", kLinux, LinkFailure::PermissionDenied,
            At(4, "/dev/ttyUSB0", "Permission denied", SystemCause::PermissionDenied),
            "COM4（/dev/ttyUSB0） を開く権限がありません。Linux では、デバイスの持ち主のグループ（ふつうは dialout）"
            "にユーザーを加え、ログインし直してください。\n理由: アクセスが拒否されました（Permission denied）",
            {}, {}},
        MessageCase{"permission_group_needs_new_login", kLinux, LinkFailure::PermissionDenied,
            WithTrap(At(4, "/dev/ttyUSB0", "Permission denied", SystemCause::PermissionDenied),
                DeviceTrap::GroupNeedsNewLogin),
            nullptr, {"ログアウトしてログインし直してください", "もう一度加える必要はありません", "（Permission denied）"},
            {"dialout", "を加え"}},
        MessageCase{"permission_windows", kWindows, LinkFailure::PermissionDenied,
            At(4, "COM4", "Access is denied.", SystemCause::PermissionDenied), nullptr,
            {"COM4 を開く権限がありません", "（Access is denied.）"}, {"dialout", "Linux", "（COM4）"}},
        MessageCase{"busy_linux", kLinux, LinkFailure::Busy,
            At(4, "/dev/ttyUSB0", "Device or resource busy", SystemCause::DeviceBusy),
            "COM4（/dev/ttyUSB0） は他のプログラムが使っています。そのプログラムを終えてから「通信開始」を押してください。"
            "\n理由: デバイスは使用中です（Device or resource busy）",
            {}, {}},
        MessageCase{"busy_windows_access_denied", kWindows, LinkFailure::Busy,
            At(5, "COM5", "Access is denied.", SystemCause::PermissionDenied),
            "COM5 は他のプログラムが使っています。そのプログラムを終えてから「通信開始」を押してください。"
            "\n理由: アクセスが拒否されました（Access is denied.）",
            {}, {"dialout"}},
        MessageCase{"busy_modem_manager", kLinux, LinkFailure::Busy,
            WithTrap(At(1, "/dev/ttyACM0", "Device or resource busy", SystemCause::DeviceBusy),
                DeviceTrap::ModemManagerProbing),
            nullptr,
            {"は他のプログラムが使っています", "ModemManager", "数秒待ってからもう一度「通信開始」を押してください",
                "ENV{ID_MM_DEVICE_IGNORE}=\"1\"", "sudo systemctl stop ModemManager"},
            {}},
        MessageCase{"stale_lock", kLinux, LinkFailure::StaleLock,
            [] {
                LinkFacts facts = At(1, "/dev/ttyUSB0", "Permission error while locking the device", SystemCause::Locked);
                facts.lockFile = Q("/run/lock/LCK..ttyUSB0");
                facts.lockOwner = 4242;
                return facts;
            }(),
            "COM1（/dev/ttyUSB0） のロックファイル /run/lock/LCK..ttyUSB0 が残っています。これを作ったプログラム"
            "（プロセス 4242）はもう動いていませんが、このユーザーにはこのファイルを消せません。次のコマンドで消してから"
            "「通信開始」を押してください。\n  sudo rm /run/lock/LCK..ttyUSB0",
            {}, {"他のプログラムが使っています"}},
        MessageCase{"missing_number_lists_ports_with_identities", kLinux, LinkFailure::DeviceMissing,
            WithPorts(At(9, ""), kPorts),
            "COM9 に当たるシリアルポートがありません。\n使えるポート:\n"
            "  COM1 = /dev/ttyUSB0（USB-SERIAL CH340、製造元 QinHeng、シリアル番号 A1B2、"
            "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0）\n"
            "  COM4 = /dev/pts/3",
            {}, {}},
        MessageCase{"missing_device_names_it_and_the_reason", kLinux, LinkFailure::DeviceMissing,
            WithPorts(At(12, "/dev/pts/4", "No such file or directory", SystemCause::NoSuchFile), kPorts),
            nullptr,
            {"COM12（/dev/pts/4） が見つかりません。ボードがつながっているか確かめてください。",
                "\n理由: そのようなファイルやデバイスはありません（No such file or directory）", "\n  COM4 = /dev/pts/3"},
            {"COM12 ="}},
        MessageCase{"missing_windows_lists_com_ports_with_descriptions", kWindows, LinkFailure::DeviceMissing,
            WithPorts(At(4, "COM4", "The system cannot find the file specified.", SystemCause::NoSuchFile),
                kWindowsPorts),
            "COM4 が見つかりません。ボードがつながっているか確かめてください。\n"
            "理由: そのようなファイルやデバイスはありません（The system cannot find the file specified.）\n"
            "使えるポート:\n  COM3: 通信ポート（製造元 (標準ポート)）\n  COM5: USB-SERIAL CH340",
            {}, {" = ", "by-id"}},
        MessageCase{"missing_with_no_ports", kLinux, LinkFailure::DeviceMissing, At(9, ""),
            "COM9 に当たるシリアルポートがありません。\nこのコンピューターには開けるシリアルポートが見つかりません。",
            {}, {}},
        MessageCase{"missing_brltty", kLinux, LinkFailure::DeviceMissing,
            WithTrap(At(1, ""), DeviceTrap::BrlttyTookAdapter), nullptr,
            {"brltty", "sudo apt remove brltty", "sudo systemctl mask brltty.service brltty-udev.service",
                "挿し直してください"},
            {}},
        MessageCase{"plain_file_is_not_a_terminal", kLinux, LinkFailure::NotATerminal, At(9, "/tmp/notes.txt"),
            "COM9（/tmp/notes.txt） はシリアルポート（端末デバイス）ではないので開けません。"
            "ボードのつながったポートの番号を入れて「通信開始」を押してください。",
            {}, {}},
        MessageCase{"dev_null_is_not_a_terminal", kLinux, LinkFailure::NotATerminal,
            At(9, "/dev/null", "Inappropriate ioctl for device", SystemCause::NotATerminal), nullptr,
            {"COM9（/dev/null） はシリアルポート（端末デバイス）ではないので開けません。",
                "理由: 端末（シリアルポート）ではありません（Inappropriate ioctl for device）"},
            {"理由: Inappropriate"}},
        MessageCase{"io_error", kLinux, LinkFailure::Other,
            At(4, "/dev/ttyS0", "Input/output error", SystemCause::IoError),
            "COM4（/dev/ttyS0） を開けません。\n理由: 入出力エラーです（Input/output error）", {}, {}},
        MessageCase{"unknown_reason_as_given", kLinux, LinkFailure::Other,
            At(4, "/dev/ttyS0", "Invalid argument"), "COM4（/dev/ttyS0） を開けません。\n理由: Invalid argument", {},
            {}},
        MessageCase{"reason_already_in_japanese", kLinux, LinkFailure::Other,
            At(4, "/dev/ttyS0", "入出力エラーです", SystemCause::IoError),
            "COM4（/dev/ttyS0） を開けません。\n理由: 入出力エラーです", {}, {}},
        MessageCase{"send_timed_out", kLinux, LinkFailure::SendFailed,
            At(4, "/dev/ttyUSB0", "", SystemCause::TimedOut), "COM4（/dev/ttyUSB0） に送れませんでした。\n理由: 時間切れ",
            {}, {}},
        MessageCase{"lost_device_gone", kLinux, LinkFailure::Lost,
            [] {
                LinkFacts facts = At(1, "/dev/ttyUSB0", "Resource temporarily unavailable");
                facts.deviceGone = true;
                return facts;
            }(),
            "COM1（/dev/ttyUSB0） との接続が切れました。ケーブルとボードを確かめてから「通信開始」を押してください。"
            "\n理由: デバイス /dev/ttyUSB0 がなくなりました（Resource temporarily unavailable）",
            {}, {}},
        MessageCase{"lost_line_hung_up", kLinux, LinkFailure::Lost, At(4, "/dev/pts/3", "Input/output error"),
            "COM4（/dev/pts/3） との接続が切れました。ケーブルとボードを確かめてから「通信開始」を押してください。"
            "\n理由: 回線が切れました（相手側が閉じました）（Input/output error）",
            {}, {}},
        MessageCase{"lost_windows", kWindows, LinkFailure::Lost, At(5, "COM5", "The handle is invalid."),
            "COM5 との接続が切れました。ケーブルとボードを確かめてから「通信開始」を押してください。"
            "\n理由: ポートが使えなくなりました（USB ケーブルが抜けたか、ドライバーが止まりました）（The handle is invalid.）",
            {}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

struct QuoteCase {
    const char* name;
    QString text;
    QString quoted;
};

class QuoteRule : public ::testing::TestWithParam<QuoteCase> { };

TEST_P(QuoteRule, KeepsTwentyCharactersAndShowsControlCharacters)
{
    EXPECT_EQ(Quote(GetParam().text), GetParam().quoted);
}

const QString kFace = QString::fromUcs4(U"😀", 1); // outside the BMP: two UTF-16 units, one character

INSTANTIATE_TEST_SUITE_P(Texts, QuoteRule,
    ::testing::Values(QuoteCase{"short", Q("abc"), Q("abc")}, QuoteCase{"empty", QString(), QString()},
        QuoteCase{"twenty_kept", QString(20, QLatin1Char('7')), QString(20, QLatin1Char('7'))},
        QuoteCase{"twenty_one_cut", QString(21, QLatin1Char('7')), QString(20, QLatin1Char('7')) + Q("…")},
        QuoteCase{"japanese_counted_as_characters", QString(25, QChar(0x4E94)), QString(20, QChar(0x4E94)) + Q("…")},
        QuoteCase{"pairs_counted_once", kFace.repeated(20), kFace.repeated(20)},
        QuoteCase{"pairs_never_split", kFace.repeated(21), kFace.repeated(20) + Q("…")},
        QuoteCase{"controls_replaced", Q("1\x01\t2\x7f"), Q("1\uFFFD\uFFFD2\uFFFD")},
        QuoteCase{"c1_control_replaced", Q("4") + QChar(0x85), Q("4\uFFFD")}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace vorelin
