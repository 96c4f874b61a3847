/*
 * Checks the error texts and the small text helpers of QFunction, all through static calls that
 * need no fixture and no particular order. One table of codes, statuses and texts feeds two tests:
 * the first goes from each code to its text and status and back, the second sweeps a range of
 * statuses and expects everything outside the table to become the unknown code. Further tests pin
 * the fallbacks for numbers the table lacks. The helper tests bring their own inputs for address
 * checks, HTML escaping, number formatting and file names.
 */
#include "QFunction.h"
#include "TestEnvironment.h"

#include <set>

namespace {

// One row ties a client code to its text and, if it has one, to the SDK status it stands for. A
// status of 0 marks a code that has no way back from a status.
struct ErrorCase {
    int code;
    unsigned int sdkStatus;  // 0: the client's own code
    const char* text;
};

// Every code with its status and its exact text.
const ErrorCase kCases[] = {
    {-1, 0, "Operation failed."},
    {-2, 0, "Failed to request memory."},
    {-3, 0, "Failed to start thread."},
    {-4, 0, "Null pointer returned."},
    {-5, 0, "Failed to create the device handle."},
    {-6, 0, "Failed to connect the camera."},
    {-7, 0, "Failed to get the XML file."},
    {-8, 0, "Failed to get the frame data."},
    {-9, 0, "Failed to start acquisition."},
    {-10, 0, "Failed to stop acquisition."},
    {-11, 0, "Failed to get TL proxy."},
    {-12, 0, "Failed to generate node mapping."},
    {-13, 0, "Failed to display the image in the specified region of the selected window."},
    {-14, 0, "Failed to get the color."},
    {-15, 0, "Failed to get the device information."},
    {-16, 0, "Failed to open XML file."},
    {-17, 0, "The acquisition is disabled."},
    {-18, 0, "The pixel format is not supported."},
    {-19, 0, "Failed to save picture."},
    {-20, 0, "The pixel format is not supported."},
    {-21, 0, "Failed to create the handle of the stream media library."},
    {-22, 0, "The device is unreachable. Modify its IP address with IP configurator."},
    {-23, 0, "Please ensure that the device is connected to a proper USB 3.0 port."},
    {-24, 0, "No frame data."},
    {-25, 0, "Storage Disk is full."},
    {-26, 0, "Recording is not supported. The current frame rate is 0 fps."},
    {-27, 0, "Failed to create the nodes of buffer"},
    {-50, 0x80000000u, "Incorrect or invalid handle."},
    {-51, 0x80000001u, "Function Not supported."},
    {-52, 0x80000002u, "Image size is larger than Buffer size.Please change the resolution or buffer size."},
    {-53, 0x80000003u, "Calling function error."},
    {-54, 0x80000004u, "Incorrect parameters."},
    {-55, 0x80000006u, "Failed to allocate resources."},
    {-56, 0x80000206u,
     "Network error. Please modify the camera IP address with IP configurator to ensure the camera is reachable."},
    {-57, 0x80000007u, "No image data."},
    {-58, 0x80000008u,
     "Precondition error or the running environment has changed. Please ensure that the device is not in use."},
    {-59, 0x80000205u, "Packet error."},
    {-60, 0x80000009u, "Version error. Please ensure the driver version and SDK version match well."},
    {-61, 0x80000305u, "No USB3 driver installed or the driver is invalid."},
    {-62, 0x80000221u, "IP address conflict. Check if there are cameras with a same IP address in the subnet."},
    {-70, 0x80000100u, "GenIcam: General error."},
    {-71, 0x80000101u, "GenIcam: Invalid parameter."},
    {-72, 0x80000102u, "GenIcam: Parameter is out of range."},
    {-73, 0x80000103u, "GenIcam: Feature error."},
    {-74, 0x80000104u, "GenIcam: Running environment error."},
    {-75, 0x80000105u, "GenIcam: Logical error."},
    {-76, 0x80000106u, "GenIcam: Access permission error."},
    {-77, 0x80000107u, "GenIcam: Timeout."},
    {-78, 0x80000108u, "GenIcam: Transforming error."},
    {-100, 0x80000200u, "Not supported."},
    {-101, 0x80000201u, "Invalid address."},
    {-102, 0x80000202u, "The address is read only."},
    {-103, 0x80000203u, "Failed to get the permission. The device is in use."},
    {-104, 0x80000204u, "Failed to connect the camera. Network error."},
    {-105, 0, "Unknown error."},
};

// Pads to eight lowercase digits without a prefix, so 0x800000FF becomes "800000ff". The caller
// adds the "0x".
QString hex8(unsigned int v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

}  // namespace

TEST(ErrorTexts, everyCodeHasItsTextCodeTextAndBothMappings)
{
    for (const ErrorCase& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(QFunction::GetErrorText(c.code), QString::fromUtf8(c.text));
        // Codes without a status of their own are all shown as 0x800000FF: -1 gives "(Error Code :
        // 0x800000ff)", while -50 gives 0x80000000.
        const unsigned int shown = c.sdkStatus ? c.sdkStatus : 0x800000FFu;
        EXPECT_EQ(QFunction::AppToSdkError(c.code), shown);
        EXPECT_EQ(QFunction::GetErrorCodeText(c.code), "(Error Code : 0x" + hex8(shown) + ")");
        // Only rows with a status can be mapped back. The others share 0x800000FF, which leads to
        // -105 and not to the code it came from.
        if (c.sdkStatus) {
            EXPECT_EQ(QFunction::SdkToAppError(c.sdkStatus), c.code);
        }
    }
}

// Guards against a status that is mapped in the code but absent from the table, and the reverse. A
// new mapping in this range therefore needs a row in the table too, or the sweep fails.
TEST(ErrorTexts, everyStatusInTheErrorRangeMapsToATableCodeOrUnknown)
{
    std::set<unsigned int> listed;
    for (const ErrorCase& c : kCases) {
        if (c.sdkStatus)
            listed.insert(c.sdkStatus);
    }
    // Both ends are included, which makes 0x401 = 1025 statuses, gaps between the groups among
    // them.
    for (unsigned int status = 0x80000000u; status <= 0x80000400u; ++status) {
        const int code = QFunction::SdkToAppError(status);
        // A listed status must survive the round trip. If two statuses were folded into one code,
        // only one of them could come back and the other would fail here.
        if (listed.count(status)) {
            EXPECT_EQ(QFunction::AppToSdkError(code), status) << std::hex << status;
        } else {
            EXPECT_EQ(code, -105) << std::hex << status;
        }
    }
}

TEST(ErrorTexts, codesOutsideTheTableFallBack)
{
    // The values sit at the edges of the table: -106 just past its end, -28 in the gap between -27
    // and -50, 5 on the positive side. Zero gets the general failure text but keeps its own code
    // text, "0x0" without padding. The row for -61 shows that a listed code is not caught by the
    // fallback.
    struct Case {
        int code;
        const char* text;
        const char* codeText;
    } cases[] = {
        {0, "Operation failed.", "(Error Code : 0x0)"},
        {-106, "Operation failed.", "(Error Code : 0x800000ff)"},
        {5, "Operation failed.", "(Error Code : 0x800000ff)"},
        {-28, "Operation failed.", "(Error Code : 0x800000ff)"},
        {-1, "Operation failed.", "(Error Code : 0x800000ff)"},
        {-61, "No USB3 driver installed or the driver is invalid.", "(Error Code : 0x80000305)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QFunction::GetErrorText(c.code), c.text) << c.code;
        EXPECT_EQ(QFunction::GetErrorCodeText(c.code), c.codeText) << c.code;
    }
    // The two parts are made to be joined directly; neither brings a space between them.
    EXPECT_EQ(QFunction::GetErrorText(-1) + QFunction::GetErrorCodeText(-1),
              "Operation failed.(Error Code : 0x800000ff)");
}

// Zero maps to zero in both directions and is not treated as unknown. The other statuses are
// unlisted neighbours of table entries or lie outside the error range, and all end at -105.
TEST(ErrorTexts, sdkStatusesOutsideTheTableAreUnknown)
{
    EXPECT_EQ(QFunction::SdkToAppError(0), 0);
    EXPECT_EQ(QFunction::AppToSdkError(0), 0u);
    for (unsigned int status : {0x80000005u, 0x800000FFu, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000207u})
        EXPECT_EQ(QFunction::SdkToAppError(status), -105) << std::hex << status;
    EXPECT_EQ(QFunction::AppToSdkError(-105), 0x800000FFu);
}

TEST(TextHelpers, ipv4Checks)
{
    // Both checks want four plain decimal fields from 0 to 255. IsValidIPv4 also turns down
    // multicast, with 223 and 240 accepted on either side of 224 to 239, and the mask
    // 255.255.255.0. Leading zeros pass, but blanks, signs and hex prefixes do not, even where a
    // lenient number parser would take them. The 20-digit field must be refused rather than wrap
    // into range.
    struct Case {
        const char* text;
        bool validIPv4;
        bool dottedQuad;
    } cases[] = {
        {"192.168.1.1", true, true},
        {"0.0.0.0", true, true},
        {"224.0.0.1", false, true},
        {"239.255.255.255", false, true},
        {"223.255.255.255", true, true},
        {"240.1.1.1", true, true},
        {"254.1.1.1", true, true},
        {"255.255.255.0", false, true},
        {"255.255.255.256", false, false},
        {"1.2.3", false, false},
        {"1.2.3.4.5", false, false},
        {"1..2.3", false, false},
        {"1.2.3.", false, false},
        {".1.2.3", false, false},
        {"1.2.3.04", true, true},
        {"1.2.300.4", false, false},
        {"1.2.3.99999999999999999999", false, false},
        {" 1.2.3.4", false, false},
        {"1.2.3.4 ", false, false},
        {"1.2. 3.4", false, false},
        {"1.2.3.-4", false, false},
        {"1.2.3.+4", false, false},
        {"1.2.3.0x1", false, false},
        {"", false, false},
        {"a.b.c.d", false, false},
        {"\xd9\xa1.2.3.4", false, false},  // an Arabic-Indic digit is not a decimal digit here
    };
    for (const Case& c : cases) {
        // Decoding as UTF-8 turns the two bytes of the last row into a single digit character,
        // which is what that row is meant to test.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(QFunction::IsValidIPv4(text), c.validIPv4) << c.text;
        EXPECT_EQ(QFunction::IsDottedQuad(text), c.dottedQuad) << c.text;
    }
}

TEST(TextHelpers, htmlLogLineEscapesEverySpecialCharacter)
{
    // Carriage return and line feed each become their own <br>, so one Windows line end gives two.
    // Blanks become &nbsp; so that runs of them are not collapsed on display.
    const QString line = QFunction::ToHtmlLogLine("a<b & c>\"d'\r\ne", QColor(255, 0, 0));
    EXPECT_TRUE(line.startsWith("<span style=\" color:#ff0000; font-family:")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(";font-weight:bold\">a&lt;b&nbsp;&amp;&nbsp;c&gt;&quot;d&#39;<br><br>e</span>"))
        << line.toStdString();

    // Text that looks like an escape or a placeholder stays what it was.
    EXPECT_TRUE(QFunction::ToHtmlLogLine("&amp; %1 %2", QColor(0, 0x12, 0xab))
                    .endsWith("\">&amp;amp;&nbsp;%1&nbsp;%2</span>"));
    EXPECT_TRUE(QFunction::ToHtmlLogLine("x", QColor(0, 0x12, 0xab)).contains("color:#0012ab;"));
    // The paragraph helper only wraps its text: the "<" comes through unescaped, unlike in
    // ToHtmlLogLine.
    EXPECT_EQ(QFunction::ToHtmlParagraph("a<b"), "<p>a<b</p>");
}

TEST(TextHelpers, formattingAndFileNames)
{
    EXPECT_EQ(QFunction::MacToString(0x00a1b2c3d4e5f6ull), "A1:B2:C3:D4:E5:F6");
    // Only the low 48 bits form the address; the upper 16, here ffff, are dropped.
    EXPECT_EQ(QFunction::MacToString(0xffff000000000001ull), "00:00:00:00:00:01");
    EXPECT_EQ(QFunction::ToHexString(0), "0x0");
    EXPECT_EQ(QFunction::ToHexString(0x80000305u), "0x80000305");
    EXPECT_EQ(QFunction::ToHexString(0xABCu), "0xabc");

    // Forbidden characters are removed, not replaced, so different inputs can end as the same
    // name: "a/b" and "ab" both give "ab". Blanks, dots, underscores and non-ASCII letters stay.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Cam/01:Line", "Cam01Line"},
        {"a%b/c:d?e>f\\g'h\"i*j<k|l", "abcdefghijkl"},
        {"plain name_1.x", "plain name_1.x"},
        {"相机/一号", "相机一号"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The function changes its argument in place, so each row needs its own string.
        QString name = QString::fromUtf8(c.in);
        QFunction::RemoveInvalidFileNameChars(name);
        EXPECT_EQ(name, QString::fromUtf8(c.out)) << c.in;
    }
}
