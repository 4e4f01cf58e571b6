// The operator's messages, worded from the facts of each failure, for Linux and for Windows.
#include "Messages.h"
#include "JournalWords.h"
#include "QtPrinting.h"
#include "StartupWords.h"
#include "TestTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelin {
namespace {

using vorelin::testing::PrintTo;

// Holds the operator's messages to their exact Japanese wording, or to phrases that must or must
// not appear. Small builders start from At and stack further facts onto a LinkFacts value; a table
// row joins these with a platform and a failure, and one parameterized test passes them to
// FailureMessage. Other suites work the same way for unreadable port text, for Quote and for
// KeepQuotesWhole, while a plain test covers the start-up texts. Expected texts are UTF-8 literals
// that Q turns into QString, so a change of wording has to be made in the rows too.
QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

constexpr auto kLinux = Platform::Linux;
constexpr auto kWindows = Platform::Windows;

// The base of most failure rows. reason is the system's own text and cause its classification, and
// rows set the two independently: "Device or resource busy" with DeviceBusy must come out as
// デバイスは使用中です, worded from the cause. With the default cause, Unknown, the text may be all there is
// to show.
LinkFacts At(int port, const char* device, const char* reason = "", SystemCause cause = SystemCause::Unknown)
{
    LinkFacts facts;
    facts.port = port;
    facts.device = Q(device);
    facts.reason = Q(reason);
    facts.cause = cause;
    return facts;
}

// Takes the facts by value and returns the changed copy, so that builders nest inside a table row
// without a named variable. The other builders that take facts work the same way.
LinkFacts WithTrap(LinkFacts facts, DeviceTrap trap)
{
    facts.trap = trap;
    return facts;
}

// These are the ports the message offers in place of the missing one. The order given here is the
// order expected in the list.
LinkFacts WithPorts(LinkFacts facts, std::vector<ExistingPort> ports)
{
    facts.ports = std::move(ports);
    return facts;
}

// group owns the device, groupMayOpen says whether that group has access, and user is who would be
// added to it. With "uucp", true and "alice" the message ends in "sudo adduser alice uucp"; with
// "root" and false it must not mention adduser, since joining the group would not help.
LinkFacts WithAccess(LinkFacts facts, const char* group, bool groupMayOpen, const char* user)
{
    facts.deviceGroup = Q(group);
    facts.groupMayOpen = groupMayOpen;
    facts.userName = Q(user);
    return facts;
}

// An empty address is a case of its own: the rfcomm command then has モジュールのアドレス where the address
// would stand. incoming marks a port through which the board cannot be reached, and the message
// then points to an outgoing port instead.
LinkFacts Bluetooth(LinkFacts facts, const char* address, bool incoming)
{
    facts.bluetoothPort = true;
    facts.bluetoothAddress = Q(address);
    facts.bluetoothIncoming = incoming;
    return facts;
}

// Sets the typed text alone, without a port or device. The settings row expects it quoted back as
// 「9600,x,8,1」.
LinkFacts Entered(const char* text)
{
    LinkFacts facts;
    facts.entered = Q(text);
    return facts;
}

// One port for each wording of the Linux list: a USB adapter with manufacturer, serial number and
// by-id name, a registered pty with nothing but its number and path, and a Bluetooth port with the
// address it is bound to. Empty fields must leave no gap in the brackets, as the pty's line shows.
const std::vector<ExistingPort> kPorts{
    {1, Q("/dev/ttyUSB0"),
        {Q("USB-SERIAL CH340"), Q("QinHeng"), Q("A1B2"), Q("usb-1a86_USB_Serial-if00-port0"), std::nullopt,
            std::nullopt, {}},
        PortKind::Usb},
    {4, Q("/dev/pts/3"), {}, PortKind::Registered},
    {5, Q("/dev/rfcomm0"),
        {{}, {}, {}, {}, BluetoothPort{BluetoothDirection::Outgoing, Q("98:D3:31:FB:12:34")}, std::nullopt, {}},
        PortKind::Bluetooth},
};
// COM3 names no kind and so gets the default one, which the list is expected to call シリアル端末. COM7
// and COM8 have the same description and are told apart by direction: the outgoing port is listed
// with its address, the incoming one with a remark that it does not reach the board.
const std::vector<ExistingPort> kWindowsPorts{
    {3, Q("COM3"), {Q("通信ポート"), Q("(標準ポート)"), {}, {}, std::nullopt, std::nullopt, {}}},
    {5, Q("COM5"), {Q("USB-SERIAL CH340"), {}, {}, {}, std::nullopt, std::nullopt, {}}, PortKind::Usb},
    {7, Q("COM7"),
        {Q("Bluetooth リンク経由の標準シリアル"), {}, {}, {},
            BluetoothPort{BluetoothDirection::Outgoing, Q("98:D3:31:FB:12:34")}, std::nullopt, {}},
        PortKind::Bluetooth},
    {8, Q("COM8"),
        {Q("Bluetooth リンク経由の標準シリアル"), {}, {}, {}, BluetoothPort{BluetoothDirection::Incoming, {}},
            std::nullopt, {}},
        PortKind::Bluetooth},
};

// One failure and what its message must look like. says and never are checked beside exact as
// well, so they also guard the expected text: the row for group uucp gives the full message and
// still bars "dialout", which would slip in if somebody edited both the wording and the row.
struct MessageCase {
    const char* name;
    Platform platform;
    LinkFailure failure;
    LinkFacts facts;
    const char* exact; // nullptr: check only the parts below
    std::vector<const char*> says;
    // Words that show a wrong branch or an untranslated reason, such as "dialout" on Windows or
    // "Access" from "Access is denied.".
    std::vector<const char*> never;
};

class FailureWording : public ::testing::TestWithParam<MessageCase> { };

// Uses expectations throughout, so one run reports every missing and every unwanted phrase of a
// row rather than the first alone.
TEST_P(FailureWording, SaysWhatHappenedAndTheFix)
{
    const auto& c = GetParam();
    // The platform is an argument and not taken from the build, so the Windows wording is checked
    // on Linux as well.
    const QString message = FailureMessage(LinkError(c.failure, c.facts), c.platform);
    if (c.exact != nullptr) {
        EXPECT_EQ(message, Q(c.exact));
    }
    for (const char* part : c.says) {
        // A failed contains would report no more than false, so the phrase and the whole message
        // are streamed along.
        EXPECT_TRUE(message.contains(Q(part))) << "missing 「" << part << "」 in\n" << message.toStdString();
    }
    for (const char* part : c.never) {
        EXPECT_FALSE(message.contains(Q(part))) << "unwanted 「" << part << "」 in\n" << message.toStdString();
    }
}

// The row states the kind itself instead of having entered parsed, so this suite tests the wording
// and not how the text is read. A row whose kind does not fit its text would go unnoticed here.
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

// Empty text and three blanks share a kind and a message, and neither is quoted back. The other
// two texts are quoted: 32768, one more than a signed 16-bit number can hold, must appear as typed
// and not wrapped to a negative number.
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
    vorelin::testing::RowName());

// The failure picks the opening sentence and the cause words the 理由 line: PermissionDenied as a
// cause reads as missing rights under the failure of that name, but as a port in use under Busy on
// Windows. Linux rows name the port with its device, COM4（/dev/ttyUSB0）, Windows rows as COM4
// alone. The number in an rfcomm command comes from the device and not from the port: COM3 on
// /dev/rfcomm1 gives "bind 1". A trap adds advice of its own, such as waiting a few seconds for
// ModemManager.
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
            "にユーザーを加え、ログインし直してください。\n  sudo adduser $USER dialout",
            {}, {}},
        MessageCase{"permission_names_the_group_and_the_command", kLinux, LinkFailure::PermissionDenied,
            WithAccess(At(4, "/dev/ttyACM0", "Permission denied", SystemCause::PermissionDenied), "uucp", true,
                "alice"),
            "COM4（/dev/ttyACM0） を開く権限がありません。/dev/ttyACM0 はグループ uucp のものです。"
            "次のコマンドでユーザー alice をこのグループに加え、ログインし直してから「通信開始」を押してください。"
            "\n  sudo adduser alice uucp",
            {}, {"Permission", "dialout"}},
        MessageCase{"permission_of_a_device_no_group_may_open", kLinux, LinkFailure::PermissionDenied,
            WithAccess(At(1, "/dev/ttyS0", "Permission denied", SystemCause::PermissionDenied), "root", false,
                "alice"),
            nullptr, {"/dev/ttyS0 は持ち主のほかには開けない設定です", "グループ root", "ほかの番号を入れて"},
            {"adduser", "Permission"}},
        MessageCase{"permission_group_needs_new_login", kLinux, LinkFailure::PermissionDenied,
            WithTrap(At(4, "/dev/ttyUSB0", "Permission denied", SystemCause::PermissionDenied),
                DeviceTrap::GroupNeedsNewLogin),
            nullptr, {"ログアウトしてログインし直してください", "もう一度加える必要はありません", "グループ dialout に入って"},
            {"を加え", "Permission"}},
        MessageCase{"permission_windows", kWindows, LinkFailure::PermissionDenied,
            At(4, "COM4", "Access is denied.", SystemCause::PermissionDenied), nullptr,
            {"COM4 を開く権限がありません", "理由: アクセスが拒否されました"}, {"dialout", "Linux", "（COM4）", "Access"}},
        MessageCase{"busy_linux", kLinux, LinkFailure::Busy,
            At(4, "/dev/ttyUSB0", "Device or resource busy", SystemCause::DeviceBusy),
            "COM4（/dev/ttyUSB0） は他のプログラムが使っています。そのプログラムを終えてから「通信開始」を押してください。"
            "\n理由: デバイスは使用中です",
            {}, {}},
        MessageCase{"busy_lock_of_another_panel", kLinux, LinkFailure::Busy,
            At(4, "/dev/ttyUSB0", "デバイスのロック中に権限エラーがありました", SystemCause::Locked),
            "COM4（/dev/ttyUSB0） は他のプログラムが使っています。そのプログラムを終えてから「通信開始」を押してください。"
            "\n理由: ほかのプログラムがデバイスをロックしています",
            {}, {"権限"}},
        MessageCase{"busy_windows_access_denied", kWindows, LinkFailure::Busy,
            At(5, "COM5", "Access is denied.", SystemCause::PermissionDenied),
            "COM5 は他のプログラムが使っています。そのプログラムを終えてから「通信開始」を押してください。"
            "\n理由: アクセスが拒否されました",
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
                // A lambda called on the spot, because no builder sets the lock's fields. The
                // reason speaks of a permission error, yet the message must speak of the leftover
                // file: its path appears in the sentence and again in the rm command, and the
                // owner as プロセス 4242.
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
            "  COM1 = /dev/ttyUSB0（USB シリアル、USB-SERIAL CH340、製造元 QinHeng、シリアル番号 A1B2、"
            "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0）\n"
            "  COM4 = /dev/pts/3（登録された番号（模擬ボードなど））\n"
            "  COM5 = /dev/rfcomm0（Bluetooth シリアル、結び付け先 98:D3:31:FB:12:34）",
            {}, {}},
        MessageCase{"missing_device_names_it_and_the_reason", kLinux, LinkFailure::DeviceMissing,
            WithPorts(At(12, "/dev/pts/4", "No such file or directory", SystemCause::NoSuchFile), kPorts),
            nullptr,
            {"COM12（/dev/pts/4） が見つかりません。ボードがつながっているか確かめてください。",
                "\n理由: そのようなファイルやデバイスはありません\n", "\n  COM4 = /dev/pts/3"},
            {"COM12 =", "No such"}},
        // The C library in a Japanese locale words it differently from us; it must not come twice.
        MessageCase{"missing_device_in_a_japanese_locale", kLinux, LinkFailure::DeviceMissing,
            At(12, "/dev/ttyUSB3", "そのようなファイルやディレクトリはありません", SystemCause::NoSuchFile), nullptr,
            {"\n理由: そのようなファイルやデバイスはありません"}, {"ディレクトリ"}},
        MessageCase{"missing_windows_lists_com_ports_with_descriptions", kWindows, LinkFailure::DeviceMissing,
            WithPorts(At(4, "COM4", "The system cannot find the file specified.", SystemCause::NoSuchFile),
                kWindowsPorts),
            "COM4 が見つかりません。ボードがつながっているか確かめてください。\n"
            "理由: そのようなファイルやデバイスはありません\n"
            "使えるポート:\n  COM3: 通信ポート（シリアル端末、製造元 (標準ポート)）\n  COM5: USB-SERIAL CH340（USB シリアル）\n"
            "  COM7: Bluetooth リンク経由の標準シリアル（Bluetooth シリアル、発信 98:D3:31:FB:12:34）\n"
            "  COM8: Bluetooth リンク経由の標準シリアル（Bluetooth シリアル、着信用（ボードにはつながりません））",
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
            {"COM9（/dev/null） はシリアルポート（端末デバイス）ではないので開けません。"}, {"Inappropriate", "理由"}},
        MessageCase{"io_error", kLinux, LinkFailure::Other,
            At(4, "/dev/ttyS0", "Input/output error", SystemCause::IoError),
            "COM4（/dev/ttyS0） を開けません。\n理由: 入出力エラーです", {}, {}},
        MessageCase{"system_error_without_words_by_its_number", kLinux, LinkFailure::Other,
            [] {
                LinkFacts facts = At(4, "/dev/ttyS0", "No space left on device", SystemCause::Other);
                // For the cause Other the message falls back to this number, giving システムのエラー（番号
                // 28）, and the English text is dropped. The next row has the cause Unknown and no
                // number, and there the text is shown as it came.
                facts.systemError = 28;
                return facts;
            }(),
            "COM4（/dev/ttyS0） を開けません。\n理由: システムのエラー（番号 28）", {}, {}},
        MessageCase{"unknown_reason_as_given", kLinux, LinkFailure::Other, At(4, "/dev/ttyS0", "奇妙な失敗"),
            "COM4（/dev/ttyS0） を開けません。\n理由: 奇妙な失敗", {}, {}},
        MessageCase{"bluetooth_link_not_up", kLinux, LinkFailure::RadioLinkDown,
            Bluetooth(At(3, "/dev/rfcomm1", "Transport endpoint is not connected", SystemCause::LinkNotUp),
                "98:D3:31:FB:12:34", false),
            "COM3（/dev/rfcomm1） の Bluetooth の無線がつながりません。\n理由: Bluetooth の無線の接続ができていません"
            "\nボードの Bluetooth モジュール（HC-05、HC-06 など）に電源が入っていて近くにあるか確かめてから、"
            "もう一度「通信開始」を押してください。まだペアリングしていなければ、bluetoothctl でペアリングしてから"
            "（PIN はふつう 1234 か 0000）、次のコマンドでこのポートに結び付けてください。"
            "\n  sudo rfcomm bind 1 98:D3:31:FB:12:34",
            {}, {"Transport"}},
        MessageCase{"bluetooth_refused_windows", kWindows, LinkFailure::RadioLinkDown,
            Bluetooth(At(7, "COM7", "", SystemCause::LinkRefused), "98:D3:31:FB:12:34", false), nullptr,
            {"COM7 の Bluetooth の無線がつながりません。", "相手の Bluetooth 機器が接続を受け付けませんでした",
                "「Bluetooth とデバイス」でペアリング", "発信用の COM ポート"},
            {"rfcomm", "bluetoothctl"}},
        MessageCase{"bluetooth_send_when_link_dropped", kLinux, LinkFailure::SendFailed,
            Bluetooth(At(3, "/dev/rfcomm0", "", SystemCause::LinkNotUp), "", false), nullptr,
            {"に送れませんでした", "電源が入っていて近くにあるか", "sudo rfcomm bind 0 モジュールのアドレス"}, {}},
        MessageCase{"bluetooth_incoming_port_windows", kWindows, LinkFailure::Other,
            Bluetooth(At(8, "COM8", "", SystemCause::TimedOut), "", true), nullptr,
            {"COM8 を開けません。", "このポートは Bluetooth の着信用で、ボードにはつながりません。", "発信用のポート"}, {}},
        MessageCase{"bluetooth_lost_link", kLinux, LinkFailure::Lost,
            Bluetooth(At(3, "/dev/rfcomm0", "Transport endpoint is not connected", SystemCause::LinkNotUp),
                "98:D3:31:FB:12:34", false),
            nullptr,
            {"との接続が切れました", "理由: Bluetooth の無線の接続ができていません", "sudo rfcomm bind 0 98:D3:31:FB:12:34"},
            {"Transport"}},
        MessageCase{"reason_already_in_japanese", kLinux, LinkFailure::Other,
            At(4, "/dev/ttyS0", "入出力エラーです", SystemCause::IoError),
            "COM4（/dev/ttyS0） を開けません。\n理由: 入出力エラーです", {}, {}},
        MessageCase{"send_timed_out", kLinux, LinkFailure::SendFailed,
            At(4, "/dev/ttyUSB0", "", SystemCause::TimedOut), "COM4（/dev/ttyUSB0） に送れませんでした。\n理由: 時間切れ",
            {}, {}},
        MessageCase{"lost_device_gone", kLinux, LinkFailure::Lost,
            [] {
                LinkFacts facts = At(1, "/dev/ttyUSB0", "Resource temporarily unavailable");
                // This flag decides the reason: "Resource temporarily unavailable" gives way to a
                // line saying that /dev/ttyUSB0 is gone. The two rows after it leave the flag
                // unset and expect a line that hung up on Linux and a port that became unusable on
                // Windows.
                facts.deviceGone = true;
                return facts;
            }(),
            "COM1（/dev/ttyUSB0） との接続が切れました。ケーブルとボードを確かめてから「通信開始」を押してください。"
            "\n理由: デバイス /dev/ttyUSB0 がなくなりました",
            {}, {}},
        MessageCase{"lost_line_hung_up", kLinux, LinkFailure::Lost, At(4, "/dev/pts/3", "Input/output error"),
            "COM4（/dev/pts/3） との接続が切れました。ケーブルとボードを確かめてから「通信開始」を押してください。"
            "\n理由: 回線が切れました（相手側が閉じました）",
            {}, {}},
        MessageCase{"lost_windows", kWindows, LinkFailure::Lost, At(5, "COM5", "The handle is invalid."),
            "COM5 との接続が切れました。ケーブルとボードを確かめてから「通信開始」を押してください。"
            "\n理由: ポートが使えなくなりました（USB ケーブルが抜けたか、ドライバーが止まりました）",
            {}, {}}),
    vorelin::testing::RowName());

// Both texts are QString and not char pointers like the other tables' strings, since many rows are
// built by repeating a character or by adding one given by its code.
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

// Twenty characters pass unchanged; of twenty-one, the first twenty stay and an ellipsis follows.
// Characters are counted, not UTF-16 units: twenty faces are 40 units and are kept, and twenty-one
// are cut after unit 40, between two pairs. Each control character becomes one U+FFFD, so
// "1\x01\t2\x7f" still has five characters afterwards, and the tab is replaced like the rest.
INSTANTIATE_TEST_SUITE_P(Texts, QuoteRule,
    ::testing::Values(QuoteCase{"short", Q("abc"), Q("abc")}, QuoteCase{"empty", QString(), QString()},
        QuoteCase{"twenty_kept", QString(20, QLatin1Char('7')), QString(20, QLatin1Char('7'))},
        QuoteCase{"twenty_one_cut", QString(21, QLatin1Char('7')), QString(20, QLatin1Char('7')) + Q("…")},
        QuoteCase{"japanese_counted_as_characters", QString(25, QChar(0x4E94)), QString(20, QChar(0x4E94)) + Q("…")},
        QuoteCase{"pairs_counted_once", kFace.repeated(20), kFace.repeated(20)},
        QuoteCase{"pairs_never_split", kFace.repeated(21), kFace.repeated(20) + Q("…")},
        QuoteCase{"controls_replaced", Q("1\x01\t2\x7f"), Q("1\uFFFD\uFFFD2\uFFFD")},
        QuoteCase{"c1_control_replaced", Q("4") + QChar(0x85), Q("4\uFFFD")}),
    vorelin::testing::RowName());

// A start-up warning names what it is about and the system's reason, so that the operator can act on it.
TEST(StartupWarning, CarriesItsFacts)
{
    // The system's reason is expected here word for word, in English, unlike in the failure
    // messages, which put a known cause into Japanese.
    const QString lock = LockWatchWarning(Q("/run/lock/LCK..ttyUSB0"), Q("Resource temporarily unavailable"));
    EXPECT_TRUE(lock.contains(Q("/run/lock/LCK..ttyUSB0"))) << lock.toStdString();
    EXPECT_TRUE(lock.contains(Q("Resource temporarily unavailable"))) << lock.toStdString();
    // The apostrophes are part of the check, here and in the next line, so the argument has to be
    // quoted and not merely mentioned.
    EXPECT_TRUE(UnknownOptionRefusal(Q("--frobnicate")).contains(Q("'--frobnicate'")));
    EXPECT_TRUE(ArgumentRefusal(Q("drive.txt")).contains(Q("'drive.txt'")));
    // The blanks on both sides of the 4 keep a longer number such as 14 or 40 from passing.
    EXPECT_TRUE(SimulatedBoardOptionHelp(4).contains(Q("ポート番号 4 ")));
}

// kept spells the invisible characters with visible ones, which the test swaps for the real ones
// before comparing. A row therefore cannot use "+" or "_" as ordinary text.
struct WholeCase {
    const char* name;
    QString message;
    QString kept; // "+" stands for the word joiner, "_" for the no-break space
};

class KeptWhole : public ::testing::TestWithParam<WholeCase> { };

TEST_P(KeptWhole, JoinsTheCharactersInsideTheBracketsAndNothingElse)
{
    QString expected = GetParam().kept;
    // With this, 「通+信+開+始」 stands for four characters with three word joiners between them.
    expected.replace(QLatin1Char('+'), QChar(0x2060)).replace(QLatin1Char('_'), QChar(0x00A0));
    const QString kept = KeepQuotesWhole(GetParam().message);
    EXPECT_EQ(kept, expected);
    // The check in reverse: without the joiners, and with plain blanks again, the result must
    // equal the message. This works only for messages that contain neither special character to
    // begin with.
    QString shown = kept;
    shown.remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
    EXPECT_EQ(shown, GetParam().message) << "the joiners changed what is read";
}

// Joiners go between the characters inside the brackets and not beside the brackets, so 「4」 stays
// as it is. A blank inside becomes a no-break space with a joiner on either side, while the blank
// after 」 is left alone. The face's two units stay together and the joiner follows them. A second
// opening bracket starts no new quote, and an unclosed quote ends at the line break, so "cd" gets
// no joiner.
INSTANTIATE_TEST_SUITE_P(Texts, KeptWhole,
    ::testing::Values(WholeCase{"button_name", Q("から「通信開始」を押して"), Q("から「通+信+開+始」を押して")},
        WholeCase{"two_quotes", Q("「発信」と「着信用」"), Q("「発+信」と「着+信+用」")},
        WholeCase{"space_inside", Q("「Bluetooth とデバイス」 で"), Q("「B+l+u+e+t+o+o+t+h+_+と+デ+バ+イ+ス」 で")},
        WholeCase{"one_character", Q("「4」"), Q("「4」")},
        WholeCase{"pair_not_split", Q("「") + kFace + Q("a」"), Q("「") + kFace + Q("+a」")},
        WholeCase{"pasted_bracket_is_text", Q("「「ab」は"), Q("「「a+b」は")},
        WholeCase{"unclosed_ends_with_the_line", Q("「ab\ncd"), Q("「a+b\ncd")},
        WholeCase{"no_quotes", Q("理由: 時間切れ"), Q("理由: 時間切れ")}, WholeCase{"empty", QString(), QString()}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace vorelin
