#include "GenicamNodeMap.h"

#include "DescriptionText.h"
#include "GuardedFormulas.h"

extern "C" {
#include "ArvRegisterDevice.h"
}

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace wox {
namespace genicam {
namespace {

constexpr size_t kMostBytesKept = size_t(1) << 20;  // of one access: a file buffer's reads are not kept past it

// The end of a span of the address space, the last address where it would pass it.
uint64_t spanEnd(uint64_t address, uint64_t size)
{
    return address > UINT64_MAX - size ? UINT64_MAX : address + size;
}

std::string hexBytes(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size && i < 8; ++i) {
        out += i ? " " : "";
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return size > 8 ? out + " ..." : out;
}

thread_local RegisterReads* t_watching = nullptr;  // the access of a real camera's node map on this thread

}  // namespace

// The register bytes one access of the node map has read: a client's read or write of a
// feature with its limits, availability and checks. A register can be read twice within one
// access: a formula reading one register through two variables, or two bit fields of one
// register; a value whose register a selector indexes, read once for the index and once as
// a variable. The engine reads it again each time, and a register that changes meanwhile (a
// counter, a temperature, the camera's own status) gives a value made of two readings that
// the camera never had. Over a simulated camera's registers a register read again within
// the access reads as it did the first time, without a second read. Over a real camera,
// whose reads Aravis makes, a register that read other bytes the second time is noted; the
// node map then makes the access again.
class RegisterReads
{
public:
    RegisterReads(RegisterSpace* registers, ArvDevice* device) : registers(registers), device(device) {}

    RegisterSpace* const registers;  // a simulated camera's
    ArvDevice* const device;         // a real camera's

    void begin()
    {
        if (m_depth++ > 0)
            return;
        m_spans.clear();
        m_kept = 0;
        m_changed = false;
        m_change.clear();
        if (device != nullptr) {
            m_outer = t_watching;
            t_watching = this;
        }
    }
    void end()
    {
        if (--m_depth > 0)
            return;
        m_spans.clear();
        if (device != nullptr)
            t_watching = m_outer;
    }
    int depth() const { return m_depth; }
    bool changed() const { return m_changed; }
    const std::string& change() const { return m_change; }
    std::set<std::string> logged;  // features the log has named for registers that changed

    // A simulated camera's registers, read once an access.
    bool read(uint64_t address, uint32_t size, void* buffer)
    {
        if (m_depth == 0)
            return registers->readRegisters(address, size, buffer);
        auto* bytes = static_cast<uint8_t*>(buffer);
        if (covered(address, size)) {
            recall(address, size, bytes);
            return true;
        }
        if (!registers->readRegisters(address, size, buffer))
            return false;
        recall(address, size, bytes);
        keep(address, size, bytes);
        return true;
    }
    bool write(uint64_t address, uint32_t size, const void* buffer)
    {
        forget(address, size);
        return registers->writeRegisters(address, size, buffer);
    }

    // A real camera's register read as Aravis read it.
    void seen(uint64_t address, uint32_t size, const void* buffer)
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        const uint64_t last = spanEnd(address, size);
        for (const Span& span : m_spans) {
            const uint64_t from = std::max(address, span.address);
            const uint64_t to = std::min(last, span.end());
            if (from >= to || m_changed)
                continue;
            const uint8_t* before = span.bytes.data() + (from - span.address);
            const uint8_t* now = bytes + (from - address);
            if (std::memcmp(before, now, size_t(to - from)) != 0) {
                m_changed = true;
                char where[32];
                std::snprintf(where, sizeof where, "0x%llx", static_cast<unsigned long long>(from));
                m_change = std::string("the register at ") + where + " read " + hexBytes(before, size_t(to - from)) +
                           ", then " + hexBytes(now, size_t(to - from));
            }
        }
        keep(address, size, bytes);
    }
    // Bytes written within the access are read anew.
    void forget(uint64_t address, uint32_t size)
    {
        if (m_depth == 0)
            return;
        const uint64_t last = spanEnd(address, size);
        m_spans.erase(std::remove_if(m_spans.begin(), m_spans.end(),
                                     [&](const Span& span) { return span.address < last && address < span.end(); }),
                      m_spans.end());
    }

private:
    struct Span {
        uint64_t address;
        std::vector<uint8_t> bytes;
        uint64_t end() const { return spanEnd(address, bytes.size()); }
    };

    bool covered(uint64_t address, uint32_t size) const
    {
        std::vector<std::pair<uint64_t, uint64_t>> parts;
        const uint64_t last = spanEnd(address, size);
        for (const Span& span : m_spans) {
            const uint64_t from = std::max(address, span.address);
            const uint64_t to = std::min(last, span.end());
            if (from < to)
                parts.emplace_back(from, to);
        }
        std::sort(parts.begin(), parts.end());
        uint64_t reached = address;
        for (const auto& part : parts) {
            if (part.first > reached)
                return false;
            reached = std::max(reached, part.second);
        }
        return reached >= last;
    }
    // Copies the bytes read before over `bytes`.
    void recall(uint64_t address, uint32_t size, uint8_t* bytes) const
    {
        const uint64_t last = spanEnd(address, size);
        for (const Span& span : m_spans) {
            const uint64_t from = std::max(address, span.address);
            const uint64_t to = std::min(last, span.end());
            if (from < to)
                std::memcpy(bytes + (from - address), span.bytes.data() + (from - span.address), size_t(to - from));
        }
    }
    void keep(uint64_t address, uint32_t size, const uint8_t* bytes)
    {
        if (m_kept + size > kMostBytesKept)
            return;
        m_kept += size;
        m_spans.push_back({address, std::vector<uint8_t>(bytes, bytes + size)});
    }

    std::vector<Span> m_spans;  // in the order read
    size_t m_kept = 0;
    int m_depth = 0;
    bool m_changed = false;
    std::string m_change;
    RegisterReads* m_outer = nullptr;
};

namespace {

gboolean readTrampoline(void* user, guint64 address, guint32 size, void* buffer)
{
    return static_cast<RegisterReads*>(user)->read(address, size, buffer) ? TRUE : FALSE;
}

gboolean writeTrampoline(void* user, guint64 address, guint32 size, const void* buffer)
{
    return static_cast<RegisterReads*>(user)->write(address, size, buffer) ? TRUE : FALSE;
}

// A real camera's register access through its Aravis device, seen by the access of its node
// map on this thread. Aravis's devices have no hook of their own for it: the functions of the
// device classes are replaced by ones that call them and tell the access what was read.
using ReadMemory = gboolean (*)(ArvDevice*, guint64, guint32, void*, GError**);
using WriteRegister = gboolean (*)(ArvDevice*, guint64, guint32, GError**);
struct WatchedClass {
    ArvDeviceClass* kind;
    ReadMemory read;
    ReadMemory write;
    WriteRegister writeRegister;
};
constexpr int kMostWatchedClasses = 8;
WatchedClass g_watched[kMostWatchedClasses];
std::atomic<int> g_watchedCount{0};  // entries of g_watched filled, each before it counts
std::mutex g_watchLock;             // protects the replacing of a class's functions

const WatchedClass& watchedOf(ArvDevice* device)
{
    const int count = g_watchedCount.load(std::memory_order_acquire);
    // A class made from a watched one after it was watched has its functions (the subclass's own).
    for (gpointer kind = ARV_DEVICE_GET_CLASS(device); kind != nullptr; kind = g_type_class_peek_parent(kind)) {
        for (int i = 0; i < count; ++i) {
            if (g_watched[i].kind == kind)
                return g_watched[i];
        }
    }
    std::abort();  // only a watched class's instance calls here
}

gboolean watchedRead(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    if (!watchedOf(device).read(device, address, size, buffer, error))
        return FALSE;
    RegisterReads* reads = t_watching;
    if (reads != nullptr && reads->device == device)
        reads->seen(address, size, buffer);
    return TRUE;
}

gboolean watchedWrite(ArvDevice* device, guint64 address, guint32 size, void* buffer, GError** error)
{
    RegisterReads* reads = t_watching;
    if (reads != nullptr && reads->device == device)
        reads->forget(address, size);
    return watchedOf(device).write(device, address, size, buffer, error);
}

gboolean watchedWriteRegister(ArvDevice* device, guint64 address, guint32 value, GError** error)
{
    RegisterReads* reads = t_watching;
    if (reads != nullptr && reads->device == device)
        reads->forget(address, 4);
    return watchedOf(device).writeRegister(device, address, value, error);
}

void watchReadsOf(ArvDeviceClass* kind)
{
    std::lock_guard<std::mutex> lock(g_watchLock);
    if (kind == nullptr || kind->read_memory == nullptr || kind->read_memory == watchedRead ||
        kind->write_memory == nullptr || kind->write_register == nullptr)
        return;
    const int count = g_watchedCount.load(std::memory_order_relaxed);
    // A watched class whose functions another layer wrapped since (the control gate of GigE
    // devices) is watched already: wrapping it again would call past that layer.
    for (int i = 0; i < count; ++i) {
        if (g_watched[i].kind == kind)
            return;
    }
    if (count == kMostWatchedClasses)
        return;
    g_watched[count] = {kind, kind->read_memory, kind->write_memory, kind->write_register};
    g_watchedCount.store(count + 1, std::memory_order_release);
    kind->read_memory = watchedRead;
    kind->write_memory = watchedWrite;
    kind->write_register = watchedWriteRegister;
}

// Clears a GError and tells whether there was one.
bool failed(GError*& error)
{
    if (error == nullptr)
        return false;
    g_clear_error(&error);
    return true;
}

ArvGcFeatureNode* feature(ArvGcNode* node)
{
    return ARV_IS_GC_FEATURE_NODE(node) ? ARV_GC_FEATURE_NODE(node) : nullptr;
}

// The node when it is of the GObject type given (class or interface), else null.
ArvGcNode* ofType(ArvGcNode* n, GType type)
{
    return n != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(n, type) ? n : nullptr;
}

// WOX_OK, or the status a client gets for the error an Aravis call left (cleared here). A
// real camera's answers are told apart; anything else is the generic GenICam error.
int statusOf(GError*& error)
{
    if (error == nullptr)
        return WOX_OK;
    int status = static_cast<int>(WOX_E_GC_GENERIC);
    if (error->domain == ARV_DEVICE_ERROR) {
        switch (error->code) {
        case ARV_DEVICE_ERROR_TIMEOUT:
            status = static_cast<int>(WOX_E_GC_TIMEOUT);
            break;
        case ARV_DEVICE_ERROR_NOT_CONTROLLER:
        case ARV_DEVICE_ERROR_PROTOCOL_ERROR_ACCESS_DENIED:
        case ARV_DEVICE_ERROR_PROTOCOL_ERROR_WRITE_PROTECT:
            status = static_cast<int>(WOX_E_GC_ACCESS);
            break;
        default:
            break;
        }
    }
    g_clear_error(&error);
    return status;
}

// Stores what an Aravis getter returns; false when the getter reported an error.
template <typename Node, typename Get, typename T>
bool fetch(Node* node, Get get, T& out)
{
    GError* error = nullptr;
    out = get(node, &error);
    return !failed(error);
}

// Hands a value to an Aravis setter; false when the setter reported an error.
template <typename Node, typename Set, typename T>
bool store(Node* node, Set set, T value)
{
    GError* error = nullptr;
    set(node, value, &error);
    return !failed(error);
}

enum class Presence { NotImplemented, NotAvailable, Available };

// Whether a feature is implemented and available now; the generic error when Aravis cannot tell.
int presenceOf(ArvGcFeatureNode* f, Presence& presence)
{
    GError* error = nullptr;
    const bool implemented = arv_gc_feature_node_is_implemented(f, &error);
    if (failed(error))
        return static_cast<int>(WOX_E_GC_GENERIC);
    if (!implemented) {
        presence = Presence::NotImplemented;
        return WOX_OK;
    }
    const bool available = arv_gc_feature_node_is_available(f, &error);
    if (failed(error))
        return static_cast<int>(WOX_E_GC_GENERIC);
    presence = available ? Presence::Available : Presence::NotAvailable;
    return WOX_OK;
}

// An enumeration entry the client may see and choose: implemented and available.
bool usable(ArvGcFeatureNode* entry)
{
    GError* error = nullptr;
    const bool ok = arv_gc_feature_node_is_implemented(entry, &error) && arv_gc_feature_node_is_available(entry, &error);
    return !failed(error) && ok;
}

// A float limit as a client may take it: an infinite one is the farthest number that way.
double finiteLimit(double limit)
{
    return std::isinf(limit) ? std::copysign(std::numeric_limits<double>::max(), limit) : limit;
}

// Text of a property child (e.g. "pValue") of a node, or "".
std::string propertyText(ArvGcNode* node, const char* property)
{
    for (ArvDomNode* child = arv_dom_node_get_first_child(ARV_DOM_NODE(node)); child != nullptr;
         child = arv_dom_node_get_next_sibling(child)) {
        if (std::strcmp(arv_dom_node_get_node_name(child), property) != 0)
            continue;
        ArvDomNode* text = arv_dom_node_get_first_child(child);
        const char* value = text ? arv_dom_node_get_node_value(text) : nullptr;
        return value ? std::string(value) : std::string();
    }
    return std::string();
}

// References the GenICam engine follows when it evaluates a node. A node's invalidators, the
// features a selector selects, a category's features and the port are not evaluated through.
bool isEvaluatedReference(const QStringRef& tag)
{
    if (tag.size() < 2 || tag.at(0) != QLatin1Char('p') || !tag.at(1).isUpper())
        return false;
    return tag != QLatin1String("pInvalidator") && tag != QLatin1String("pSelected") &&
           tag != QLatin1String("pFeature") && tag != QLatin1String("pPort") && tag != QLatin1String("pAlias") &&
           tag != QLatin1String("pCastAlias");
}

// Limits are read only when a client asks for them (the engine checks no range itself):
// a node's limit may read a node whose limit reads the first (a height bounded by the offset
// and the offset by the height) without any evaluation going round in a circle.
bool isLimit(const QStringRef& tag)
{
    return tag == QLatin1String("pMin") || tag == QLatin1String("pMax") || tag == QLatin1String("pInc");
}

// Whether a register of this kind may have `length` bytes; other nodes may have any.
bool registerLengthValid(const QString& kind, long long length)
{
    const bool integer = kind == QLatin1String("IntReg") || kind == QLatin1String("MaskedIntReg") ||
                         kind == QLatin1String("StructReg");
    const bool real = kind == QLatin1String("FloatReg");
    const bool bytes = kind == QLatin1String("Register") || kind == QLatin1String("StringReg");
    return (integer && length >= 1 && length <= 8) || (real && (length == 4 || length == 8)) ||
           (bytes && length >= 0 && length < GenicamNodeMap::kMaxRegisterBytes) || !(integer || real || bytes);
}

// What the check keeps of a node besides its references: its kind and the literal
// properties the engine reads without telling when they make no sense.
struct NodeText {
    QString kind;
    QHash<QString, QString> properties;         // text of each direct child element, the first of each tag
    QStringList addresses;                      // each literal Address
    QStringList indexOffsets;                   // the Offset of each pIndex
    QVector<QPair<QString, QString>> formulas;  // Formula, FormulaTo, FormulaFrom: tag and text
    QStringList variables;                      // names of the pVariable
    QStringList variableNodes;                  // the node each of them reads
    QVector<QPair<QString, QString>> constants;    // Constant: name and text
    QVector<QPair<QString, QString>> expressions;  // Expression: name and text
    int entries = 0;                            // EnumEntry children
    QString owner;                              // the node it sits in (a StructReg for a StructEntry)
};

// A literal integer as the engine reads one (decimal, 0x hexadecimal), or false.
bool integerOf(const QString& text, long long& value)
{
    bool ok = false;
    const QString t = text.trimmed();
    value = t.toLongLong(&ok, 0);
    if (!ok) {
        // Large unsigned addresses and masks are written in hexadecimal.
        const unsigned long long u = t.toULongLong(&ok, 0);
        value = static_cast<long long>(u);
    }
    return ok;
}

// A literal float as the engine reads one: any number, infinities and "not a number" included.
bool realOf(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    if (!ok) {
        long long i = 0;
        ok = integerOf(text, i);
        value = double(i);
    }
    return ok;
}

std::string quoted(const QString& text)
{
    return "\"" + text.trimmed().toStdString() + "\"";
}

// The GenICam engine's code for a division by zero, an error that depends on the values
// its variables hold at the time rather than on the formula (a formula may guard one with
// a condition, which the engine evaluates as well).
constexpr int kDivisionByZero = 11;

// Why the GenICam engine cannot evaluate this formula whatever its variables hold, or "".
// Evaluated by the engine itself with every variable it has set, so that the check agrees
// with it on what a formula may say; values chosen so that one of a few tries divides by
// no zero.
std::string formulaFault(const QString& formula, const NodeText& node, bool integer, bool converter);

// formulaFault's answers by all they depend on: cameras repeat formulas (one per selector
// value, per channel) and each is tried by the engine once.
class FormulaFaults
{
public:
    std::string of(const QString& formula, const NodeText& node, bool integer, bool converter)
    {
        QString key = QString(QLatin1Char(integer ? 'i' : 'f')) + QLatin1Char(converter ? 'c' : 's') + formula;
        for (const QString& variable : node.variables)
            key += QLatin1Char('\x01') + variable;
        for (const auto& constant : node.constants)
            key += QLatin1Char('\x02') + constant.first + QLatin1Char('=') + constant.second;
        for (const auto& expression : node.expressions)
            key += QLatin1Char('\x03') + expression.first + QLatin1Char('=') + expression.second;
        auto known = m_known.constFind(key);
        if (known == m_known.constEnd())
            known = m_known.insert(key, formulaFault(formula, node, integer, converter));
        return known.value();
    }

private:
    QHash<QString, std::string> m_known;
};

std::string formulaFault(const QString& formula, const NodeText& node, bool integer, bool converter)
{
    ArvEvaluator* evaluator = arv_evaluator_new(formula.toUtf8().constData());
    for (const auto& constant : node.constants)
        arv_evaluator_set_constant(evaluator, constant.first.toUtf8().constData(),
                                   constant.second.trimmed().toUtf8().constData());
    for (const auto& expression : node.expressions)
        arv_evaluator_set_sub_expression(evaluator, expression.first.toUtf8().constData(),
                                         expression.second.toUtf8().constData());
    QStringList variables = node.variables;
    if (converter)
        variables << QStringLiteral("FROM") << QStringLiteral("TO");
    std::string why;
    for (const gint64 base : {gint64(1009), gint64(-7919), gint64(65537)}) {
        gint64 value = base;
        for (const QString& variable : variables) {
            arv_evaluator_set_int64_variable(evaluator, variable.toUtf8().constData(), value);
            value = value * 3 + 1;
        }
        GError* error = nullptr;
        if (integer)
            arv_evaluator_evaluate_as_int64(evaluator, &error);
        else
            arv_evaluator_evaluate_as_double(evaluator, &error);
        if (error == nullptr) {
            why.clear();
            break;
        }
        if (error->code != kDivisionByZero) {
            why = "the formula " + quoted(formula) + " cannot be evaluated: " + error->message;
            g_clear_error(&error);
            break;
        }
        g_clear_error(&error);
    }
    g_object_unref(evaluator);
    return why;
}

// Why the engine would evaluate this node to a value the camera never had, or "".
std::string faultOf(const NodeText& node, const NodeText& owner, FormulaFaults& formulaFaults)
{
    const QString& kind = node.kind;
    const auto has = [&](const char* tag) { return node.properties.contains(QLatin1String(tag)); };
    const auto text = [&](const char* tag) { return node.properties.value(QLatin1String(tag)); };

    const bool intFormula = kind == QLatin1String("IntSwissKnife") || kind == QLatin1String("IntConverter");
    const bool converter = kind == QLatin1String("Converter") || kind == QLatin1String("IntConverter");
    if (kind == QLatin1String("SwissKnife") || kind == QLatin1String("IntSwissKnife") || converter) {
        const QStringList needed = converter ? QStringList{QStringLiteral("FormulaTo"), QStringLiteral("FormulaFrom")}
                                             : QStringList{QStringLiteral("Formula")};
        for (const QString& tag : needed) {
            const auto it = std::find_if(node.formulas.begin(), node.formulas.end(),
                                         [&](const QPair<QString, QString>& f) { return f.first == tag; });
            if (it == node.formulas.end())
                return "it has no " + tag.toStdString();
            const std::string why = formulaFaults.of(it->second, node, intFormula, converter);
            if (!why.empty())
                return why;
        }
    }
    for (const auto& expression : node.expressions) {
        const std::string why = formulaFaults.of(expression.second, node, intFormula, converter);
        if (!why.empty())
            return why;
    }

    // Literal values and limits: the engine reads what is no number as 0.
    const bool integerNode = kind == QLatin1String("Integer");
    const bool floatNode = kind == QLatin1String("Float");
    if (integerNode || floatNode || kind == QLatin1String("EnumEntry")) {
        for (const char* tag : {"Value", "Min", "Max", "Inc"}) {
            if (!has(tag))
                continue;
            double value = 0;
            if (!realOf(text(tag), value))
                return std::string("its ") + tag + " " + quoted(text(tag)) + " is no number";
            // The engine reads a whole number past 64 bits as the largest one it has.
            long long whole = 0;
            // Never destroyed: descriptions are read on the SDK's threads, which may outlive exit().
            static const QRegularExpression* wholeNumber =
                new QRegularExpression(QStringLiteral("^\\s*[-+]?(0[xX][0-9a-fA-F]+|[0-9]+)\\s*$"));
            if (!floatNode && !integerOf(text(tag), whole) && wholeNumber->match(text(tag)).hasMatch())
                return std::string("its ") + tag + " " + quoted(text(tag)) + " does not fit in 64 bits";
            if (floatNode && std::isnan(value))
                return std::string("its ") + tag + " is not a number";
            if (floatNode && std::isinf(value) &&
                (std::strcmp(tag, "Value") == 0 || std::strcmp(tag, "Inc") == 0 ||
                 (std::strcmp(tag, "Min") == 0) != (value < 0)))
                return std::string("its ") + tag + " is " + (value < 0 ? "-" : "") + "infinite";
        }
    }
    if (kind == QLatin1String("Enumeration") && node.entries == 0)
        return "it has no entries";
    if (kind == QLatin1String("Command")) {
        if (!has("pValue"))
            return "it has no pValue to write";
        if (!has("CommandValue") && !has("pCommandValue"))
            return "it has no CommandValue";
        long long value = 0;
        if (has("CommandValue") && !integerOf(text("CommandValue"), value))
            return "its CommandValue " + quoted(text("CommandValue")) + " is no number";
    }

    // Registers: where they are, how long, and how their bytes make a value.
    if (has("Endianess") && text("Endianess").trimmed() != QLatin1String("LittleEndian") &&
        text("Endianess").trimmed() != QLatin1String("BigEndian"))
        return "its Endianess " + quoted(text("Endianess")) + " is no byte order";
    if (has("Sign") && text("Sign").trimmed() != QLatin1String("Signed") &&
        text("Sign").trimmed() != QLatin1String("Unsigned"))
        return "its Sign " + quoted(text("Sign")) + " is neither Signed nor Unsigned";
    long long length = -1;
    if (has("Length") && integerOf(text("Length"), length) && length == 0)
        return "it is 0 bytes long";
    for (const QString& address : node.addresses) {
        long long a = 0;
        if (!integerOf(address, a))
            return "its Address " + quoted(address) + " is no number";
        for (const QString& offsetText : node.indexOffsets) {
            long long o = 0;
            if (!integerOf(offsetText, o))
                return "its index Offset " + quoted(offsetText) + " is no number";
            const unsigned long long ua = static_cast<unsigned long long>(a);
            const unsigned long long uo = static_cast<unsigned long long>(o);
            const unsigned long long limit = static_cast<unsigned long long>(INT64_MAX);
            if (ua > limit || uo > limit || ua + uo > limit)
                return "its Address " + quoted(address) + " and index Offset " + quoted(offsetText) +
                       " pass the last address";
        }
    }
    // A structure's entries are bits of the structure's register.
    const bool entry = kind == QLatin1String("StructEntry") && owner.kind == QLatin1String("StructReg");
    if (entry && !integerOf(owner.properties.value(QStringLiteral("Length")), length))
        length = -1;
    if ((kind == QLatin1String("MaskedIntReg") || entry) && length >= 1 && length <= 8) {
        const long long bits = 8 * length;
        const QString endianess = (entry ? owner.properties : node.properties).value(QStringLiteral("Endianess"));
        const bool bigEndian = endianess.trimmed() == QLatin1String("BigEndian");
        long long lsb = -1, msb = -1;
        for (const char* tag : {"LSB", "MSB", "Bit"}) {
            long long bit = 0;
            if (!has(tag))
                continue;
            if (!integerOf(text(tag), bit) || bit < 0 || bit >= bits)
                return std::string("its ") + tag + " " + quoted(text(tag)) + " is no bit of its " +
                       std::to_string(length) + " bytes";
            if (std::strcmp(tag, "LSB") == 0)
                lsb = bit;
            else if (std::strcmp(tag, "MSB") == 0)
                msb = bit;
        }
        // Bits count from the least significant one of a little-endian register and from the
        // most significant one of a big-endian register.
        if (lsb >= 0 && msb >= 0 && (bigEndian ? lsb < msb : lsb > msb))
            return "its LSB " + std::to_string(lsb) + " lies beyond its MSB " + std::to_string(msb);
    }
    return std::string();
}

// A formula node whose value divides (its Formula, a converter's FormulaFrom, or one of its
// Expressions has a "/" or "%"), as the engine evaluates it.
struct DividingFormula {
    std::string shown;  // as the description has it; the engine has it guarded (guardedFormula)
    bool integer = false;
    std::vector<std::pair<std::string, std::string>> constants;
    std::vector<std::pair<std::string, std::string>> expressions;
    struct Variable {
        std::string name;
        std::string node;
        bool real;  // read as a float, as the node is one
    };
    std::vector<Variable> variables;  // a converter's pValue among them, as TO
};

// A register whose length a node gives (pLength): the engine makes a buffer of that length
// before it reads, whatever the length (one of -1 bytes ends the program).
struct ReadLength {
    std::string node;  // the pLength
    QString kind;      // of the register
};

// Those of the description's reads that lead to a division, or to a register whose
// length is read: what a read checks after the engine gave it a value (a division by zero),
// or before the engine reads (a length no register of its kind has).
struct CheckedReads {
    std::map<std::string, DividingFormula, std::less<>> formulas;
    // Converters whose FormulaTo (what a write gives the register) divides, FROM the value.
    std::map<std::string, DividingFormula, std::less<>> writeFormulas;
    std::map<std::string, ReadLength, std::less<>> lengths;
    // Each node whose value reads a dividing formula or a register of a read length, with the
    // nodes it reads that do.
    std::map<std::string, std::vector<std::string>, std::less<>> reads;
    // An Integer, Float or Enumeration whose value is its pValue's, with that node.
    std::map<std::string, std::string, std::less<>> passes;
};

// Whether the formula divides by something that may be zero: a divisor that is a number
// other than 0 (and not raised to a power) never is ("(W * H * B) / 8").
bool divides(const QString& formula)
{
    const int n = formula.size();
    for (int i = 0; i < n; ++i) {
        if (formula[i] != QLatin1Char('/') && formula[i] != QLatin1Char('%'))
            continue;
        int j = i + 1;
        while (j < n && formula[j].isSpace())
            ++j;
        const int start = j;
        bool nonzero = false;
        const bool hex = j + 1 < n && formula[j] == QLatin1Char('0') &&
                         (formula[j + 1] == QLatin1Char('x') || formula[j + 1] == QLatin1Char('X'));
        if (hex)
            j += 2;
        while (j < n && (formula[j].isDigit() || formula[j] == QLatin1Char('.') ||
                         (hex && QStringLiteral("abcdefABCDEF").contains(formula[j])))) {
            nonzero = nonzero || (formula[j] != QLatin1Char('0') && formula[j] != QLatin1Char('.'));
            ++j;
        }
        int k = j;
        while (k < n && formula[k].isSpace())
            ++k;
        const bool power = k + 1 < n && formula[k] == QLatin1Char('*') && formula[k + 1] == QLatin1Char('*');
        const bool number = j > start && (j == n || !(formula[j].isLetter() || formula[j] == QLatin1Char('_')));
        if (!(number && nonzero && !power))
            return true;
    }
    return false;
}

bool isRealNode(const QString& kind)
{
    return kind == QLatin1String("Float") || kind == QLatin1String("FloatReg") ||
           kind == QLatin1String("SwissKnife") || kind == QLatin1String("Converter");
}

// Null when no node's value reads a division or a register of a read length: the reads then
// check nothing.
std::unique_ptr<CheckedReads> checkedReadsOf(const QHash<QString, QVector<QString>>& reads,
                                           const QHash<QString, NodeText>& texts)
{
    std::unique_ptr<CheckedReads> graph;
    QSet<QString> reaching;
    QVector<QString> pending;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        const NodeText& node = it.value();
        const QString length = node.properties.value(QStringLiteral("pLength")).trimmed();
        if (!length.isEmpty()) {
            if (!graph)
                graph.reset(new CheckedReads);
            graph->lengths.emplace(it.key().toStdString(), ReadLength{length.toStdString(), node.kind});
            reaching.insert(it.key());
            pending.append(it.key());
        }
        const bool integer = node.kind == QLatin1String("IntSwissKnife") || node.kind == QLatin1String("IntConverter");
        const bool converter = node.kind == QLatin1String("Converter") || node.kind == QLatin1String("IntConverter");
        if (!integer && !converter && node.kind != QLatin1String("SwissKnife"))
            continue;
        const auto dividingFormula = [&](const QString& text) {
            DividingFormula f;
            f.shown = text.toStdString();
            f.integer = integer;
            for (const auto& constant : node.constants)
                f.constants.emplace_back(constant.first.toStdString(), constant.second.trimmed().toStdString());
            for (const auto& expression : node.expressions)
                f.expressions.emplace_back(expression.first.toStdString(), expression.second.toStdString());
            for (int i = 0; i < node.variables.size() && i < node.variableNodes.size(); ++i)
                f.variables.push_back({node.variables[i].toStdString(), node.variableNodes[i].toStdString(),
                                       isRealNode(texts.value(node.variableNodes[i]).kind)});
            return f;
        };
        if (converter) {
            const auto to = std::find_if(node.formulas.begin(), node.formulas.end(), [](const QPair<QString, QString>& f) {
                return f.first == QLatin1String("FormulaTo");
            });
            bool dividing = to != node.formulas.end() && divides(to->second);
            for (const auto& expression : node.expressions)
                dividing = dividing || divides(expression.second);
            if (dividing) {
                if (!graph)
                    graph.reset(new CheckedReads);
                graph->writeFormulas.emplace(it.key().toStdString(), dividingFormula(to->second));
            }
        }
        const QString tag = converter ? QStringLiteral("FormulaFrom") : QStringLiteral("Formula");
        const auto formula = std::find_if(node.formulas.begin(), node.formulas.end(),
                                          [&](const QPair<QString, QString>& f) { return f.first == tag; });
        if (formula == node.formulas.end())
            continue;
        bool dividing = divides(formula->second);
        for (const auto& expression : node.expressions)
            dividing = dividing || divides(expression.second);
        if (!dividing)
            continue;
        DividingFormula f = dividingFormula(formula->second);
        if (converter) {
            const QString from = node.properties.value(QStringLiteral("pValue")).trimmed();
            f.variables.push_back({"TO", from.toStdString(), isRealNode(texts.value(from).kind)});
        }
        if (!graph)
            graph.reset(new CheckedReads);
        graph->formulas.emplace(it.key().toStdString(), std::move(f));
        reaching.insert(it.key());
        pending.append(it.key());
    }
    if (!graph)
        return graph;
    QHash<QString, QVector<QString>> readers;
    for (auto it = reads.constBegin(); it != reads.constEnd(); ++it) {
        for (const QString& target : it.value())
            readers[target].append(it.key());
    }
    while (!pending.isEmpty()) {
        const QString from = pending.takeLast();
        for (const QString& reader : readers.value(from)) {
            if (!reaching.contains(reader)) {
                reaching.insert(reader);
                pending.append(reader);
            }
        }
    }
    for (const QString& node : reaching) {
        std::vector<std::string>& next = graph->reads[node.toStdString()];
        for (const QString& target : reads.value(node)) {
            if (reaching.contains(target))
                next.push_back(target.toStdString());
        }
        const NodeText& text = texts.value(node);
        const QString value = text.properties.value(QStringLiteral("pValue")).trimmed();
        if ((text.kind == QLatin1String("Integer") || text.kind == QLatin1String("Float") ||
             text.kind == QLatin1String("Enumeration")) &&
            reaching.contains(value))
            graph->passes.emplace(node.toStdString(), value.toStdString());
    }
    return graph;
}

// Why evaluating the description could not end or would read memory nobody wrote, or an
// empty text. A streaming read: no tree, memory and time linear in the text. The nodes whose
// value or limits read a node the description lacks (directly or through other nodes), each
// with the node lacked, go to `lacking`: the engine would read that node as 0. Those that
// read a node the engine cannot evaluate (faultOf), each with that node and why, go to `faulty`.
std::string refusalOf(const std::string& xml, std::map<std::string, std::string>& lacking,
                      std::map<std::string, std::string>& faulty, std::unique_ptr<CheckedReads>& divisions,
                      bool (*ownReads)(const QString& name) = nullptr)
{
    lacking.clear();
    faulty.clear();
    if (xml.size() > GenicamNodeMap::kMaxXmlBytes)
        return "longer than " + std::to_string(GenicamNodeMap::kMaxXmlBytes) + " bytes";
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), int(xml.size())));
    // Per node, the nodes whose values reading its value reads (its own value, formula
    // variables, availability and the like), and those its limits read.
    QHash<QString, QVector<QString>> reads;
    QHash<QString, QVector<QString>> limits;
    QVector<QString> nodeOf;  // per open element, the node it belongs to
    QString referenced;       // text of an open reference element
    bool inReference = false;
    bool inLimit = false;
    bool inPort = false;                      // in a pPort: not evaluated through, but a port must be there
    QHash<QString, QVector<QString>> ports;  // per node, the port it reads through
    QSet<QString> nodes;
    QHash<QString, QString> kindOf;  // element name of each node
    QString lengthOf;                // node whose literal Length is open, and its text
    QString lengthText;
    QHash<QString, NodeText> texts;
    QVector<bool> startsNode;        // per open element, whether it is a node's own
    int propertyDepth = -1;          // open element that is a property of a node, its tag, name and text
    QString propertyTag;
    QString propertyName;
    QString propertyText;
    long elements = 0;
    // Nodes whose evaluation could not end or would read what no register of their kind holds,
    // each with why: a node on a cycle of references, one whose evaluation goes too deep or
    // takes too many steps, a register of a length no register of its kind has. They and
    // what reads them are not available; the rest of the description is.
    QHash<QString, QString> endless;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (nodeOf.size() >= GenicamNodeMap::kMaxDepth)
                return "elements nested deeper than " + std::to_string(GenicamNodeMap::kMaxDepth) + " levels";
            if (++elements > GenicamNodeMap::kMaxElements)
                return "more than " + std::to_string(GenicamNodeMap::kMaxElements) + " elements";
            const QStringRef tag = reader.name();
            // Anything else is no GenICam description (the engine finds no node in it).
            if (elements == 1 && tag != QLatin1String("RegisterDescription"))
                return "its root element is " + quoted(tag.left(64).toString()) + ", not RegisterDescription";
            QString node = nodeOf.isEmpty() ? QString() : nodeOf.last();
            const QStringRef name = reader.attributes().value(QLatin1String("Name"));
            const bool reference = isEvaluatedReference(tag);
            // A named element is a node, except the named parts inside a node (variables,
            // constants and expressions of a formula).
            // A structure's register has no name of its own: it is known by where it stands,
            // and each of its entries reads it.
            const bool structure = tag == QLatin1String("StructReg") && name.isEmpty();
            const bool ownElement = (!name.isEmpty() && !reference && !tag.startsWith(QLatin1Char('p')) &&
                                     tag != QLatin1String("Constant") && tag != QLatin1String("Expression")) ||
                                    structure;
            if (ownElement) {
                if (tag == QLatin1String("EnumEntry") && !node.isEmpty())
                    ++texts[node].entries;
                const QString owner = node;
                node = structure ? QStringLiteral("StructReg at line %1").arg(reader.lineNumber()) : name.toString();
                nodes.insert(node);
                kindOf.insert(node, tag.toString());
                texts[node].kind = tag.toString();
                texts[node].owner = owner;
                if (tag == QLatin1String("StructEntry") && kindOf.value(owner) == QLatin1String("StructReg"))
                    reads[node].append(owner);
            } else if (!startsNode.isEmpty() && startsNode.last() && propertyDepth < 0) {
                propertyDepth = nodeOf.size();
                propertyTag = tag.toString();
                propertyName = name.toString();
                propertyText.clear();
                if (tag == QLatin1String("pIndex")) {
                    const QStringRef offset = reader.attributes().value(QLatin1String("Offset"));
                    if (!offset.isEmpty())
                        texts[node].indexOffsets.append(offset.toString());
                }
            }
            inPort = tag == QLatin1String("pPort") && !node.isEmpty();
            lengthOf = tag == QLatin1String("Length") && !nodeOf.isEmpty() ? nodeOf.last() : QString();
            lengthText.clear();
            startsNode.append(ownElement);
            nodeOf.append(node);
            inReference = reference && !node.isEmpty();
            inLimit = isLimit(tag);
            referenced.clear();
            break;
        }
        case QXmlStreamReader::Characters:
            if (inReference || inPort)
                referenced += reader.text();
            if (!lengthOf.isEmpty())
                lengthText += reader.text();
            if (propertyDepth >= 0)
                propertyText += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (inReference)
                (inLimit ? limits : reads)[nodeOf.last()].append(referenced.trimmed());
            if (inPort)
                ports[nodeOf.last()].append(referenced.trimmed());
            inReference = false;
            inPort = false;
            if (!lengthOf.isEmpty()) {
                bool number = false;
                const long long length = lengthText.trimmed().toLongLong(&number, 0);
                const QString kind = kindOf.value(lengthOf);
                if (!registerLengthValid(kind, number ? length : -1) && !endless.contains(lengthOf))
                    endless.insert(lengthOf, QStringLiteral("the %1 %2 is %3 bytes long")
                                                 .arg(kind, lengthOf,
                                                      number ? QString::number(length)
                                                             : QLatin1Char('"') + lengthText.trimmed() + QLatin1Char('"')));
                lengthOf.clear();
            }
            if (propertyDepth == nodeOf.size() - 1) {
                NodeText& text = texts[nodeOf.last()];
                if (propertyTag.startsWith(QLatin1String("Formula")))
                    text.formulas.append({propertyTag, propertyText});
                else if (propertyTag == QLatin1String("pVariable")) {
                    text.variables.append(propertyName);
                    text.variableNodes.append(propertyText.trimmed());
                }
                else if (propertyTag == QLatin1String("Constant"))
                    text.constants.append({propertyName, propertyText});
                else if (propertyTag == QLatin1String("Expression"))
                    text.expressions.append({propertyName, propertyText});
                else if (propertyTag == QLatin1String("Address"))
                    text.addresses.append(propertyText);
                else if (!text.properties.contains(propertyTag))
                    text.properties.insert(propertyTag, propertyText);
                propertyDepth = -1;
            }
            startsNode.removeLast();
            nodeOf.removeLast();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return "not well-formed XML (line " + std::to_string(reader.lineNumber()) + ": " +
               reader.errorString().toStdString() + ")";

    // Depth first over the reads without recursion: a node met again while still on the
    // path closes a cycle, whose nodes on the path are endless; a finished node knows how many
    // evaluations reading its value costs (itself and, per read, the cost of the node read),
    // counted up to the limit, and how deep they go. An endless node costs nothing to what
    // reads it: that is not evaluated either.
    enum class State { Open, Done };
    QHash<QString, State> state;
    QHash<QString, long> cost;
    QHash<QString, int> depth;  // nodes on the longest path of reads from a node, itself included
    const auto costOf = [&](const QString& n) { return endless.contains(n) ? 1 : cost.value(n, 1); };
    const auto depthOf = [&](const QString& n) { return endless.contains(n) ? 1 : depth.value(n, 1); };
    const auto tooDeep = [](const QString& n) {
        return QStringLiteral("evaluating %1 goes more than %2 references deep").arg(n).arg(GenicamNodeMap::kMaxReferenceDepth);
    };
    const auto tooCostly = [](const QString& n) {
        return QStringLiteral("evaluating %1 takes more than %2 steps").arg(n).arg(GenicamNodeMap::kMaxEvaluationSteps);
    };
    for (auto start = reads.constBegin(); start != reads.constEnd(); ++start) {
        if (state.contains(start.key()))
            continue;
        struct Frame {
            QString node;
            int next;
        };
        QVector<Frame> stack{{start.key(), 0}};
        state.insert(start.key(), State::Open);
        while (!stack.isEmpty()) {
            Frame& frame = stack.last();
            const QVector<QString>& targets = reads.value(frame.node);
            if (frame.next < targets.size()) {
                const QString target = targets.at(frame.next++);
                const auto seen = state.constFind(target);
                if (seen != state.constEnd() && seen.value() == State::Open) {
                    const QString why = QStringLiteral("the references of %1 lead back to it").arg(target);
                    for (int i = stack.size() - 1; i >= 0; --i) {
                        if (!endless.contains(stack.at(i).node))
                            endless.insert(stack.at(i).node, why);
                        if (stack.at(i).node == target)
                            break;
                    }
                    continue;
                }
                if (seen == state.constEnd() && reads.contains(target)) {
                    state.insert(target, State::Open);
                    stack.append({target, 0});
                }
                continue;
            }
            long total = 1;
            int deepest = 1;
            for (const QString& target : targets) {
                total = std::min(GenicamNodeMap::kMaxEvaluationSteps, total + costOf(target));
                deepest = std::max(deepest, 1 + depthOf(target));
            }
            if (!endless.contains(frame.node)) {
                if (total >= GenicamNodeMap::kMaxEvaluationSteps)
                    endless.insert(frame.node, tooCostly(frame.node));
                else if (deepest > GenicamNodeMap::kMaxReferenceDepth)
                    endless.insert(frame.node, tooDeep(frame.node));
            }
            cost.insert(frame.node, total);
            depth.insert(frame.node, deepest);
            state.insert(frame.node, State::Done);
            stack.removeLast();
        }
    }
    for (auto it = limits.constBegin(); it != limits.constEnd(); ++it) {
        long total = costOf(it.key());
        bool deep = false;
        for (const QString& target : it.value()) {
            total = std::min(GenicamNodeMap::kMaxEvaluationSteps, total + costOf(target));
            deep = deep || 1 + depthOf(target) > GenicamNodeMap::kMaxReferenceDepth;
        }
        if (endless.contains(it.key()))
            continue;
        if (deep)
            endless.insert(it.key(), tooDeep(it.key()));
        else if (total >= GenicamNodeMap::kMaxEvaluationSteps)
            endless.insert(it.key(), tooCostly(it.key()));
    }

    // A reference to no node reads as 0, and a limit as no limit: what reads one, and what
    // reads that in turn, would show a value the camera never had; so would what reads a node
    // at fault. Found backwards from the references to no node and from the nodes at fault,
    // each node once.
    QHash<QString, QVector<QString>> readers;
    QHash<QString, QString> lacked;
    QVector<QString> pending;
    for (const QHash<QString, QVector<QString>>* references : {&reads, &limits, &ports}) {
        for (auto it = references->constBegin(); it != references->constEnd(); ++it) {
            for (const QString& target : it.value()) {
                if (references != &ports)
                    readers[target].append(it.key());
                if (!nodes.contains(target) && !lacked.contains(it.key())) {
                    lacked.insert(it.key(), target);
                    pending.append(it.key());
                }
            }
        }
    }
    const auto spread = [&](QHash<QString, QString>& reached) {
        while (!pending.isEmpty()) {
            const QString from = pending.takeLast();
            for (const QString& reader : readers.value(from)) {
                if (!reached.contains(reader)) {
                    reached.insert(reader, reached.value(from));
                    pending.append(reader);
                }
            }
        }
    };
    spread(lacked);
    QHash<QString, QString> faults;
    for (auto it = endless.constBegin(); it != endless.constEnd(); ++it) {
        if (!lacked.contains(it.key())) {
            faults.insert(it.key(), it.key() + QStringLiteral(": ") + it.value());
            pending.append(it.key());
        }
    }
    spread(faults);
    // The engine of a real camera reads some features itself (its stream's packet size, its
    // chunks): one that could not end there would end the program, and one of a register no
    // register of its kind can be would read what it does not hold.
    if (ownReads) {
        QStringList own;
        for (auto it = faults.constBegin(); it != faults.constEnd(); ++it) {
            if (ownReads(it.key()))
                own.append(it.key());
        }
        if (!own.isEmpty()) {
            std::sort(own.begin(), own.end());
            return faults.value(own.first()).toStdString() + " (and " + own.first().toStdString() +
                   " is read by the camera's own engine)";
        }
    }
    FormulaFaults formulaFaults;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        if (faults.contains(it.key()))
            continue;
        const std::string why = faultOf(it.value(), texts.value(it.value().owner), formulaFaults);
        if (!why.empty() && !lacked.contains(it.key())) {
            faults.insert(it.key(), it.key() + QStringLiteral(": ") + QString::fromStdString(why));
            pending.append(it.key());
        }
    }
    spread(faults);
    for (auto it = lacked.constBegin(); it != lacked.constEnd(); ++it)
        lacking.emplace(it.key().toStdString(), it.value().toStdString());
    for (auto it = faults.constBegin(); it != faults.constEnd(); ++it) {
        if (!lacked.contains(it.key()))
            faulty.emplace(it.key().toStdString(), it.value().toStdString());
    }
    divisions = checkedReadsOf(reads, texts);
    return std::string();
}

// Whether Aravis itself reads the feature through a real camera's own engine, where no
// check of ours stands before it: the stream channel's settings and the chunks of a frame.
bool readByAravis(const QString& name)
{
    return name.startsWith(QLatin1String("Gev")) || name.startsWith(QLatin1String("DeviceStreamChannel")) ||
           name.startsWith(QLatin1String("Chunk")) || name.startsWith(QLatin1String("Arv")) ||
           name == QLatin1String("PayloadSize") || name == QLatin1String("TLParamsLocked");
}

// Gives the device's own GenICam engine, which read only the part of the text before a byte
// that was not UTF-8, every node of the whole text (as UTF-8) it lacks: Aravis reads the
// device's own nodes itself (the port its stream channel registers go through, ...). A node
// cut short at that byte stays as Aravis read it; the features are read through an engine
// of their own.
void completeDeviceEngine(ArvGc* partial, const std::string& text)
{
    const QString document = QString::fromUtf8(text.data(), int(text.size()));
    QXmlStreamReader reader(document);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringRef name = reader.attributes().value(QLatin1String("Name"));
            // Nodes stand below the root, or in a group below it.
            if (depth < 2 || depth > 3 || name.isEmpty() || reader.name() == QLatin1String("Group"))
                break;
            const QByteArray utf8Name = name.toUtf8();
            if (arv_gc_get_node(partial, utf8Name.constData()) != nullptr) {
                reader.skipCurrentElement();
                --depth;
                break;
            }
            // The element's own text: from its start tag to the end of its end tag.
            const QString startTag = QLatin1Char('<') + reader.qualifiedName();
            const qint64 tagEnd = reader.characterOffset();
            const qint64 from = document.lastIndexOf(startTag, int(tagEnd) - 1);
            reader.skipCurrentElement();
            --depth;
            if (from < 0 || reader.hasError())
                break;
            const QByteArray element = document.midRef(int(from), int(reader.characterOffset() - from)).toUtf8();
            arv_gc_set_default_node_data(partial, utf8Name.constData(), element.constData(), nullptr);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
}

}  // namespace

struct GenicamNodeMap::Checks {
    CheckedReads graph;
    std::map<std::string, ArvEvaluator*, std::less<>> evaluators;  // of each formula, made at its first check
    std::map<std::string, ArvEvaluator*, std::less<>> writeEvaluators;  // of each FormulaTo
    std::set<std::string, std::less<>> logged;                      // nodes the log has named
    ~Checks()
    {
        for (auto* made : {&evaluators, &writeEvaluators}) {
            for (auto& evaluator : *made)
                g_object_unref(evaluator.second);
        }
    }
};

// Whether the formula divides by zero with its variables as the engine reads them now (and
// FROM, the value a converter's FormulaTo is to convert, when `from` is set); `values` says
// what they were. False when a variable cannot be read: the engine's reading then stands.
static bool dividesByZero(ArvGc* gc, const DividingFormula& f, ArvEvaluator*& evaluator, const double* from, int64_t fromInt,
                   std::string& values)
{
    if (evaluator == nullptr) {
        // The formulas as the engine has them (withGuardedFormulas guards each so), made
        // at the first check rather than at every load.
        const auto asEngine = [&](const std::string& text) {
            const std::string guarded = guardedFormula(text, f.integer);
            return guarded.empty() ? text : guarded;
        };
        evaluator = arv_evaluator_new(asEngine(f.shown).c_str());
        for (const auto& constant : f.constants)
            arv_evaluator_set_constant(evaluator, constant.first.c_str(), constant.second.c_str());
        for (const auto& expression : f.expressions)
            arv_evaluator_set_sub_expression(evaluator, expression.first.c_str(), asEngine(expression.second).c_str());
    }
    // The variables as the engine has just read them (a register read again).
    if (from != nullptr) {
        if (f.integer)
            arv_evaluator_set_int64_variable(evaluator, "FROM", fromInt);
        else
            arv_evaluator_set_double_variable(evaluator, "FROM", *from);
        values = " with FROM = " + (f.integer ? std::to_string(fromInt) : std::to_string(*from));
    }
    bool known = true;
    for (const DividingFormula::Variable& v : f.variables) {
        ArvGcNode* variable = arv_gc_get_node(gc, v.node.c_str());
        GError* error = nullptr;
        std::string value;
        if (variable != nullptr && ARV_IS_GC_FLOAT(variable) && (v.real || !ARV_IS_GC_INTEGER(variable))) {
            const double x = arv_gc_float_get_value(ARV_GC_FLOAT(variable), &error);
            arv_evaluator_set_double_variable(evaluator, v.name.c_str(), x);
            char text[G_ASCII_DTOSTR_BUF_SIZE];
            value = g_ascii_dtostr(text, sizeof text, x);
        } else if (variable != nullptr && ARV_IS_GC_INTEGER(variable)) {
            const gint64 x = arv_gc_integer_get_value(ARV_GC_INTEGER(variable), &error);
            arv_evaluator_set_int64_variable(evaluator, v.name.c_str(), x);
            value = std::to_string(x);
        } else {
            known = false;
        }
        if (failed(error) || !known) {
            known = false;
            break;
        }
        values += (values.empty() ? " with " : ", ") + v.name + " = " + value;
    }
    if (!known)
        return false;
    GError* error = nullptr;
    if (f.integer)
        arv_evaluator_evaluate_as_int64(evaluator, &error);
    else
        arv_evaluator_evaluate_as_double(evaluator, &error);
    const bool byZero = error != nullptr && error->code == kDivisionByZero;
    g_clear_error(&error);
    return byZero;
}

std::unique_ptr<GenicamNodeMap> GenicamNodeMap::load(const std::string& xml, RegisterSpace* registers,
                                                     std::string* refusal)
{
    std::string how;
    std::string unread;
    std::string text = utf8Description(xml, how, &unread);
    std::map<std::string, std::string> lacking;
    std::map<std::string, std::string> faulty;
    std::unique_ptr<CheckedReads> divisions;
    const std::string why = unread.empty() ? refusalOf(text, lacking, faulty, divisions) : unread;
    if (refusal)
        *refusal = why;
    if (!why.empty())
        return nullptr;
    const std::string engineText = withGuardedFormulas(text);
    auto reads = std::make_unique<RegisterReads>(registers, nullptr);
    ArvDevice* device =
        wox_register_device_new(engineText.data(), engineText.size(), readTrampoline, writeTrampoline, reads.get());
    if (device == nullptr) {
        if (refusal)
            *refusal = "no GenICam description with a Root category";
        return nullptr;
    }
    std::unique_ptr<GenicamNodeMap> map(new GenicamNodeMap(device, nullptr));
    map->m_reads = std::move(reads);
    map->m_lacking = std::move(lacking);
    map->m_faulty = std::move(faulty);
    if (divisions)
        map->m_checks.reset(new Checks{std::move(*divisions), {}, {}, {}});
    map->m_text = std::move(text);
    map->m_textNote = std::move(how);
    return map;
}

std::string GenicamNodeMap::refusal(const std::string& xml)
{
    std::string how;
    std::string unread;
    const std::string text = utf8Description(xml, how, &unread);
    std::map<std::string, std::string> lacking;
    std::map<std::string, std::string> faulty;
    std::unique_ptr<CheckedReads> divisions;
    return unread.empty() ? refusalOf(text, lacking, faulty, divisions) : unread;
}

std::unique_ptr<GenicamNodeMap> GenicamNodeMap::attach(ArvDevice* device, std::string* refusal)
{
    if (refusal)
        refusal->clear();
    ArvGc* gc = device ? arv_device_get_genicam(device) : nullptr;
    size_t size = 0;
    const char* raw = gc ? arv_device_get_genicam_xml(device, &size) : nullptr;
    // Aravis has parsed the text but evaluated none of it yet: checked before anything reads
    // a feature. A text that is not UTF-8 and does not say what it is, Aravis read only up to
    // its first such byte: the engine gets a GenICam engine of its own over the text as UTF-8.
    std::string how;
    std::string unread;
    std::string text = raw ? utf8Description(std::string(raw, descriptionLength(raw, size)), how, &unread) : std::string();
    if (!unread.empty()) {
        if (refusal)
            *refusal = unread;
        return nullptr;
    }
    // Likewise when a formula's condition guards a division (the engine evaluates both branches).
    const std::string engineText = withGuardedFormulas(text);
    ArvGc* own = nullptr;
    if (!how.empty() || engineText != text) {
        own = arv_gc_new(device, engineText.data(), engineText.size());
        gc = own;
    }
    if (gc == nullptr || arv_gc_get_node(gc, "Root") == nullptr) {
        if (own)
            g_object_unref(own);
        if (refusal)
            *refusal = "no GenICam description with a Root category";
        return nullptr;
    }
    std::map<std::string, std::string> lacking;
    std::map<std::string, std::string> faulty;
    std::unique_ptr<CheckedReads> divisions;
    const std::string why = raw ? refusalOf(text, lacking, faulty, divisions, readByAravis) : std::string();
    if (!why.empty()) {
        if (own)
            g_object_unref(own);
        if (refusal)
            *refusal = why;
        return nullptr;
    }
    if (!how.empty())
        completeDeviceEngine(arv_device_get_genicam(device), text);
    // The same policies as over a simulated camera: the checks are ours, with the same results.
    arv_gc_set_register_cache_policy(gc, ARV_REGISTER_CACHE_POLICY_DISABLE);
    arv_gc_set_range_check_policy(gc, ARV_RANGE_CHECK_POLICY_DISABLE);
    arv_gc_set_access_check_policy(gc, ARV_ACCESS_CHECK_POLICY_ENABLE);
    watchReadsOf(ARV_DEVICE_GET_CLASS(device));
    std::unique_ptr<GenicamNodeMap> map(new GenicamNodeMap(ARV_DEVICE(g_object_ref(device)), own));
    map->m_reads = std::make_unique<RegisterReads>(nullptr, device);
    map->m_lacking = std::move(lacking);
    map->m_faulty = std::move(faulty);
    if (divisions)
        map->m_checks.reset(new Checks{std::move(*divisions), {}, {}, {}});
    map->m_text = std::move(text);
    map->m_textNote = std::move(how);
    return map;
}

void GenicamNodeMap::watchRealCameraReads()
{
    for (GType type : {arv_gv_device_get_type(), arv_uv_device_get_type()}) {
        // The class is kept (a reference that is never given back) with its functions replaced.
        watchReadsOf(ARV_DEVICE_CLASS(g_type_class_ref(type)));
    }
}

template <typename Result, typename Access>
Result GenicamNodeMap::reading(const char* name, Result failure, Access access)
{
    RegisterReads& reads = *m_reads;
    if (reads.device == nullptr || reads.depth() > 0) {
        reads.begin();
        Result result = access();
        reads.end();
        return result;
    }
    for (int attempt = 1;; ++attempt) {
        reads.begin();
        Result result = access();
        const bool changed = reads.changed();
        const std::string change = reads.change();
        reads.end();
        if (!changed)
            return result;
        if (attempt == kReadTries) {
            if (m_log && name != nullptr && reads.logged.insert(name).second)
                m_log(change + " within one reading of " + name + ", on each of " + std::to_string(kReadTries) +
                      " tries: " + name + " has no value while its registers change under it");
            return failure;
        }
    }
}

template <typename Access>
auto GenicamNodeMap::writing(Access access) -> decltype(access())
{
    m_reads->begin();
    auto result = access();
    m_reads->end();
    return result;
}

GenicamNodeMap::GenicamNodeMap(ArvDevice* device, ArvGc* own)
    : m_device(device), m_gc(own ? own : arv_device_get_genicam(device)), m_ownGc(own)
{
}

GenicamNodeMap::~GenicamNodeMap()
{
    if (m_ownGc)
        g_object_unref(m_ownGc);  // before the device its nodes read
    g_object_unref(m_device);
}

ArvGcNode* GenicamNodeMap::found(const char* name) const
{
    return name ? arv_gc_get_node(m_gc, name) : nullptr;
}

bool GenicamNodeMap::unusable(const char* name) const
{
    return name != nullptr && ((!m_lacking.empty() && m_lacking.count(name) != 0) ||
                               (!m_faulty.empty() && m_faulty.count(name) != 0));
}

ArvGcNode* GenicamNodeMap::node(const char* name) const
{
    return unusable(name) || lengthCheck(name) != WOX_OK ? nullptr : found(name);
}

bool GenicamNodeMap::hasNode(const char* name) const
{
    return found(name) != nullptr;
}

FeatureKind GenicamNodeMap::kind(const char* name) const
{
    ArvGcNode* n = found(name);
    if (n == nullptr)
        return FeatureKind::Other;
    if (ARV_IS_GC_CATEGORY(n))
        return FeatureKind::Category;
    if (ARV_IS_GC_ENUMERATION(n))
        return FeatureKind::Enumeration;
    if (ARV_IS_GC_BOOLEAN(n))
        return FeatureKind::Boolean;
    if (ARV_IS_GC_COMMAND(n))
        return FeatureKind::Command;
    if (ARV_IS_GC_FLOAT(n))
        return FeatureKind::Float;
    if (ARV_IS_GC_STRING(n))
        return FeatureKind::String;
    if (ARV_IS_GC_INTEGER(n))
        return FeatureKind::Integer;
    if (ARV_IS_GC_REGISTER(n))
        return FeatureKind::Register;
    return FeatureKind::Other;
}

int GenicamNodeMap::accessMode(const char* name, bool writableHandle, WOX_XML_AccessMode& mode)
{
    return reading(name, static_cast<int>(WOX_E_GC_GENERIC), [&]() -> int {
        ArvGcNode* n = found(name);
        if (n == nullptr)
            return static_cast<int>(WOX_E_GC_ARGUMENT);
        if (unusable(name)) {
            mode = WOX_AM_NA;
            return WOX_OK;
        }
        if (int status = lengthCheck(name))
            return status;
        ArvGcFeatureNode* f = feature(n);
        if (f == nullptr) {
            mode = WOX_AM_Undefined;
            return WOX_OK;
        }
        Presence presence;
        if (int status = presenceOf(f, presence))
            return status;
        if (presence != Presence::Available) {
            mode = presence == Presence::NotImplemented ? WOX_AM_NI : WOX_AM_NA;
            return WOX_OK;
        }
        if (ARV_IS_GC_CATEGORY(n)) {
            mode = WOX_AM_RO;
            return WOX_OK;
        }
        GError* error = nullptr;
        if (ARV_IS_GC_COMMAND(n)) {
            const bool locked = arv_gc_feature_node_is_locked(f, &error);
            failed(error);
            mode = (locked || !writableHandle) ? WOX_AM_NA : WOX_AM_WO;
            return WOX_OK;
        }
        const ArvGcAccessMode actual = arv_gc_feature_node_get_actual_access_mode(f);
        const bool locked = arv_gc_feature_node_is_locked(f, &error);
        failed(error);
        switch (actual) {
        case ARV_GC_ACCESS_MODE_RO:
            mode = WOX_AM_RO;
            break;
        case ARV_GC_ACCESS_MODE_WO:
            mode = (locked || !writableHandle) ? WOX_AM_NA : WOX_AM_WO;
            break;
        case ARV_GC_ACCESS_MODE_RW:
            mode = (locked || !writableHandle) ? WOX_AM_RO : WOX_AM_RW;
            break;
        default:
            mode = WOX_AM_Undefined;
            break;
        }
        return WOX_OK;
    });
}

int GenicamNodeMap::checkAccess(ArvGcNode* n, Use use)
{
    ArvGcFeatureNode* f = feature(n);
    if (f == nullptr)
        return static_cast<int>(WOX_E_GC_PROPERTY);
    Presence presence;
    if (int status = presenceOf(f, presence))
        return status;
    if (presence == Presence::NotImplemented)
        return static_cast<int>(WOX_E_GC_PROPERTY);
    const bool available = presence == Presence::Available;
    if (use == Use::Read) {
        if (!available || arv_gc_feature_node_get_actual_access_mode(f) == ARV_GC_ACCESS_MODE_WO)
            return static_cast<int>(WOX_E_GC_ACCESS);
        return WOX_OK;
    }
    GError* error = nullptr;
    const bool locked = arv_gc_feature_node_is_locked(f, &error);
    if (failed(error))
        return static_cast<int>(WOX_E_GC_GENERIC);
    if (!available || locked)
        return static_cast<int>(WOX_E_GC_ACCESS);
    if (!ARV_IS_GC_COMMAND(n) && arv_gc_feature_node_get_actual_access_mode(f) == ARV_GC_ACCESS_MODE_RO)
        return static_cast<int>(WOX_E_GC_ACCESS);
    return WOX_OK;
}

int GenicamNodeMap::clientNode(const char* name, FeatureKind wanted, Use use, ArvGcNode*& n)
{
    n = found(name);
    if (n == nullptr)
        return static_cast<int>(WOX_E_GC_ARGUMENT);
    if (kind(name) != wanted)
        return static_cast<int>(WOX_E_GC_PROPERTY);
    if (unusable(name))
        return static_cast<int>(WOX_E_GC_ACCESS);
    if (int status = lengthCheck(name))
        return status;
    return checkAccess(n, use);
}

std::vector<const std::string*> GenicamNodeMap::checkedNodes(const char* name) const
{
    std::vector<const std::string*> order;  // each node once, the readers before what they read
    if (!m_checks || name == nullptr)
        return order;
    const CheckedReads& graph = m_checks->graph;
    if (graph.reads.find(name) == graph.reads.end())
        return order;
    std::set<std::string, std::less<>> seen;
    std::vector<std::string> stack{name};
    while (!stack.empty()) {
        const std::string n = std::move(stack.back());
        stack.pop_back();
        const auto at = graph.reads.find(n);
        if (at == graph.reads.end() || !seen.insert(n).second)
            continue;
        order.push_back(&at->first);
        for (const std::string& target : at->second)
            stack.push_back(target);
    }
    return order;
}

int GenicamNodeMap::lengthCheck(const char* name) const
{
    if (!m_checks || m_checks->graph.lengths.empty() || name == nullptr)
        return WOX_OK;
    const std::vector<const std::string*> order = checkedNodes(name);
    // The registers deepest down first: a length may be read from a register of a read length.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto length = m_checks->graph.lengths.find(**it);
        if (length == m_checks->graph.lengths.end())
            continue;
        ArvGcNode* source = found(length->second.node.c_str());
        if (source == nullptr || !ARV_IS_GC_INTEGER(source))
            continue;  // the engine then reads no length from it either
        GError* error = nullptr;
        const gint64 bytes = arv_gc_integer_get_value(ARV_GC_INTEGER(source), &error);
        if (failed(error) || registerLengthValid(length->second.kind, bytes))
            continue;
        if (m_log && m_checks->logged.insert(**it).second)
            m_log("the " + length->second.kind.toStdString() + " " + **it + " is " + std::to_string(bytes) +
                  " bytes long (its pLength " + length->second.node + "), as no register of its kind is: " + name +
                  " is not read while it is");
        return static_cast<int>(WOX_E_GC_GENERIC);
    }
    return WOX_OK;
}

int GenicamNodeMap::writeCheck(const char* name, double value, int64_t integer)
{
    if (!m_checks || m_checks->graph.writeFormulas.empty() || name == nullptr)
        return WOX_OK;
    // The value goes on through pValue unchanged to a converter, whose FormulaTo makes it the
    // value its own pValue gets.
    std::string n = name;
    for (int hop = 0; hop < kMaxReferenceDepth && !n.empty(); ++hop) {
        const auto formula = m_checks->graph.writeFormulas.find(n);
        if (formula != m_checks->graph.writeFormulas.end()) {
            std::string values;
            if (!dividesByZero(m_gc, formula->second, m_checks->writeEvaluators[n], &value, integer, values))
                return WOX_OK;
            if (m_log)
                m_log(n + " divides by zero" + values + " (its FormulaTo \"" +
                      QString::fromStdString(formula->second.shown).trimmed().toStdString() + "\"): " + name +
                      " is not written");
            return static_cast<int>(WOX_E_GC_RANGE);
        }
        ArvGcNode* at = found(n.c_str());
        if (at == nullptr || ARV_IS_GC_CONVERTER(at))
            break;
        n = propertyText(at, "pValue");
    }
    return WOX_OK;
}

int GenicamNodeMap::divisionCheck(const char* name, bool nonzero, const std::string& what)
{
    if (!m_checks || m_checks->graph.formulas.empty() || name == nullptr)
        return WOX_OK;
    const CheckedReads& graph = m_checks->graph;
    if (graph.reads.find(name) == graph.reads.end())
        return WOX_OK;
    // A formula whose value the feature's is (through pValue alone) and not 0 divided by no
    // zero: the engine reads one that does as 0. What that formula reads may still have.
    std::string same;
    if (nonzero) {
        same = name;
        for (int hop = 0; hop < kMaxReferenceDepth; ++hop) {
            const auto pass = graph.passes.find(same);
            if (pass == graph.passes.end())
                break;
            same = pass->second;
        }
    }
    const std::vector<const std::string*> order = checkedNodes(name);
    // The formulas deepest down first: the log names the one that divided, not those that read it.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::string& n = **it;
        const auto formula = graph.formulas.find(n);
        if (formula == graph.formulas.end() || n == same)
            continue;
        const DividingFormula& f = formula->second;
        std::string values;
        const bool byZero = dividesByZero(m_gc, f, m_checks->evaluators[n], nullptr, 0, values);
        if (!byZero)
            continue;
        if (m_log && m_checks->logged.insert(what.empty() ? n : n + '\n' + what).second)
            m_log(n + " divides by zero" + values + " (its formula \"" +
                  QString::fromStdString(f.shown).trimmed().toStdString() + "\"): " + (what.empty() ? name : what) +
                  " has no value while it does");
        return static_cast<int>(WOX_E_GC_GENERIC);
    }
    return WOX_OK;
}

std::string GenicamNodeMap::limitSource(ArvGcNode* n, const char* which) const
{
    for (int hop = 0; n != nullptr && hop < kMaxReferenceDepth; ++hop) {
        bool literal = false;
        for (ArvDomNode* child = arv_dom_node_get_first_child(ARV_DOM_NODE(n)); child != nullptr;
             child = arv_dom_node_get_next_sibling(child)) {
            const char* tag = arv_dom_node_get_node_name(child);
            if (std::strcmp(tag, which) == 0)
                return QString::fromStdString(propertyText(n, which)).trimmed().toStdString();
            literal = literal || std::strcmp(tag, which + 1) == 0;
        }
        // A node without a limit of its own has the limit of the node its value is.
        const std::string value = QString::fromStdString(propertyText(n, "pValue")).trimmed().toStdString();
        if (literal || value.empty())
            return std::string();
        n = found(value.c_str());
        if (n == nullptr || !(ARV_IS_GC_INTEGER_NODE(n) || ARV_IS_GC_FLOAT_NODE(n)))
            return std::string();
    }
    return std::string();
}

int GenicamNodeMap::limitStatus(ArvGcNode* n, const char* name, const char* which, GError*& error, bool nonzero)
{
    // Most descriptions divide nowhere: a limit the engine read is then the limit.
    if (error == nullptr && !(m_checks && !m_checks->graph.formulas.empty()))
        return WOX_OK;
    const char* said = std::strcmp(which, "pMin") == 0 ? "minimum" : std::strcmp(which, "pMax") == 0 ? "maximum" : "increment";
    const std::string what = std::string("the ") + said + " of " + name;
    const std::string source = limitSource(n, which);
    if (source.empty()) {
        // No node gives the limit: the engine's own (of the kind of node, or none, which it
        // reports as an error) stands, as it always has.
        g_clear_error(&error);
        return WOX_OK;
    }
    if (error == nullptr)
        return divisionCheck(source.c_str(), nonzero, what);
    // A camera's answer (a time-out, ...) is told as such; a limit the engine cannot evaluate
    // has no value. A converter's formula that divided by zero is named by the division check.
    const std::string message = error->message ? error->message : "";
    const bool evaluation = error->domain != ARV_DEVICE_ERROR;
    const int status = evaluation ? static_cast<int>(WOX_E_GC_GENERIC) : statusOf(error);
    g_clear_error(&error);
    if (evaluation && divisionCheck(source.c_str(), false, what) == WOX_OK && m_log &&
        m_limitsLogged.insert(what).second)
        m_log(what + " (its " + which + " " + source + ") cannot be evaluated: " + message);
    return status;
}

int GenicamNodeMap::valueStatus(const char* name, GError*& error, bool nonzero)
{
    if (error == nullptr)
        return divisionCheck(name, nonzero);
    // A converter's formula that divides by zero fails the engine's read: the log says which.
    const bool evaluation = error->domain != ARV_DEVICE_ERROR;
    // A camera that answered with an error status is named, once for each feature and answer;
    // one that did not answer in time is named by its control channel's gate.
    if (!evaluation && error->code != ARV_DEVICE_ERROR_TIMEOUT && m_log) {
        const std::string message = error->message ? error->message : "";
        if (m_answersLogged.insert(std::string(name) + '\n' + message).second)
            m_log(std::string("the camera answered a read of ") + name + " with an error: " + message);
    }
    const int status = statusOf(error);
    if (evaluation)
        divisionCheck(name, false);
    return status;
}

int GenicamNodeMap::getInt(const char* name, IntFeature& out)
{
    return reading(name, static_cast<int>(WOX_E_GC_GENERIC), [&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Integer, Use::Read, n))
            return status;
        ArvGcInteger* i = ARV_GC_INTEGER(n);
        GError* error = nullptr;
        out.value = arv_gc_integer_get_value(i, &error);
        if (int status = valueStatus(name, error, out.value != 0))
            return status;
        return intLimits(n, name, out.min, out.max, out.inc);
    });
}

int GenicamNodeMap::intLimits(ArvGcNode* n, const char* name, int64_t& min, int64_t& max, int64_t& inc)
{
    // Limits the engine cannot evaluate (a formula that divides by zero reads as 0) are no
    // limits a client could show or check a value against.
    ArvGcInteger* i = ARV_GC_INTEGER(n);
    GError* error = nullptr;
    min = arv_gc_integer_get_min(i, &error);
    if (int status = limitStatus(n, name, "pMin", error, min != 0))
        return status;
    max = arv_gc_integer_get_max(i, &error);
    if (int status = limitStatus(n, name, "pMax", error, max != 0))
        return status;
    inc = arv_gc_integer_get_inc(i, &error);
    if (int status = limitStatus(n, name, "pInc", error, inc != 0))
        return status;
    if (inc <= 0)
        inc = 1;
    return WOX_OK;
}

int GenicamNodeMap::floatLimits(ArvGcNode* n, const char* name, double& min, double& max)
{
    ArvGcFloat* f = ARV_GC_FLOAT(n);
    GError* error = nullptr;
    min = arv_gc_float_get_min(f, &error);
    if (int status = limitStatus(n, name, "pMin", error, min != 0))
        return status;
    max = arv_gc_float_get_max(f, &error);
    if (int status = limitStatus(n, name, "pMax", error, max != 0))
        return status;
    // A limit that is no number says nothing a client could show or check a value against;
    // an infinite one is no limit.
    if (std::isnan(min) || std::isnan(max))
        return static_cast<int>(WOX_E_GC_GENERIC);
    min = finiteLimit(min);
    max = finiteLimit(max);
    return WOX_OK;
}

int GenicamNodeMap::setInt(const char* name, int64_t value)
{
    return writing([&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Integer, Use::Write, n))
            return status;
        int64_t min = 0, max = 0, inc = 1;
        if (int status = intLimits(n, name, min, max, inc))
            return status;
        // The distance from the minimum fits in 64 unsigned bits whatever the limits are.
        if (value < min || value > max || (static_cast<uint64_t>(value) - static_cast<uint64_t>(min)) % inc != 0)
            return static_cast<int>(WOX_E_GC_RANGE);
        if (int status = writeCheck(name, double(value), value))
            return status;
        GError* error = nullptr;
        arv_gc_integer_set_value(ARV_GC_INTEGER(n), value, &error);
        return statusOf(error);
    });
}

int GenicamNodeMap::getFloat(const char* name, FloatFeature& out)
{
    return reading(name, static_cast<int>(WOX_E_GC_GENERIC), [&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Float, Use::Read, n))
            return status;
        ArvGcFloat* f = ARV_GC_FLOAT(n);
        GError* error = nullptr;
        out.value = arv_gc_float_get_value(f, &error);
        if (int status = valueStatus(name, error, out.value != 0))
            return status;
        // A value that is no number (or past every number) says nothing a client could show
        // or compute with.
        if (!std::isfinite(out.value))
            return static_cast<int>(WOX_E_GC_GENERIC);
        return floatLimits(n, name, out.min, out.max);
    });
}

int GenicamNodeMap::setFloat(const char* name, double value)
{
    return writing([&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Float, Use::Write, n))
            return status;
        if (!std::isfinite(value))
            return static_cast<int>(WOX_E_GC_RANGE);
        double min = 0, max = 0;
        if (int status = floatLimits(n, name, min, max))
            return status;
        if (min > max)
            return static_cast<int>(WOX_E_GC_RANGE);
        // Values come in as single precision: a bound off by its rounding still counts as the
        // bound. Each bound by its own size: the other may be no bound at all (the largest number).
        const auto slack = [](double bound) { return 1e-6 * std::max(1.0, std::fabs(bound)); };
        if (value < min - slack(min) || value > max + slack(max))
            return static_cast<int>(WOX_E_GC_RANGE);
        value = std::min(std::max(value, min), max);
        if (int status = writeCheck(name, value, int64_t(value)))
            return status;
        GError* error = nullptr;
        arv_gc_float_set_value(ARV_GC_FLOAT(n), value, &error);
        return statusOf(error);
    });
}

int GenicamNodeMap::getEnum(const char* name, EnumFeature& out)
{
    return reading(name, static_cast<int>(WOX_E_GC_GENERIC), [&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Enumeration, Use::Read, n))
            return status;
        ArvGcEnumeration* e = ARV_GC_ENUMERATION(n);
        GError* error = nullptr;
        out.value = arv_gc_enumeration_get_int_value(e, &error);
        if (int status = valueStatus(name, error, out.value != 0))
            return status;
        out.available.clear();
        int64_t min = 0, max = 0;
        entryRange(n, min, max);
        // In the order the description lists them (the engine keeps its list the other way round).
        for (ArvDomNode* child = arv_dom_node_get_first_child(ARV_DOM_NODE(e)); child != nullptr;
             child = arv_dom_node_get_next_sibling(child)) {
            if (!ARV_IS_GC_ENUM_ENTRY(child))
                continue;
            ArvGcFeatureNode* entry = ARV_GC_FEATURE_NODE(child);
            if (!entryUsable(entry))
                continue;
            const int64_t v = arv_gc_enum_entry_get_value(ARV_GC_ENUM_ENTRY(entry), &error);
            // Entries sharing a value are one choice of it.
            if (!failed(error) && v >= min && v <= max &&
                std::find(out.available.begin(), out.available.end(), v) == out.available.end())
                out.available.push_back(v);
        }
        return WOX_OK;
    });
}

int GenicamNodeMap::setEnum(const char* name, int64_t value)
{
    return writing([&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Enumeration, Use::Write, n))
            return status;
        ArvGcEnumeration* e = ARV_GC_ENUMERATION(n);
        int64_t min = 0, max = 0;
        entryRange(n, min, max);
        // An entry whose value its register cannot hold would be written as another value.
        if (value < min || value > max)
            return static_cast<int>(WOX_E_GC_RANGE);
        GError* error = nullptr;
        int status = static_cast<int>(WOX_E_GC_RANGE);
        for (const GSList* it = arv_gc_enumeration_get_entries(e); it != nullptr; it = it->next) {
            ArvGcFeatureNode* entry = ARV_GC_FEATURE_NODE(it->data);
            const int64_t v = arv_gc_enum_entry_get_value(ARV_GC_ENUM_ENTRY(entry), &error);
            if (failed(error) || v != value)
                continue;
            // Entries may share a value: any usable one of them may be chosen.
            if (!entryUsable(entry)) {
                status = static_cast<int>(WOX_E_GC_ACCESS);
                continue;
            }
            arv_gc_enumeration_set_int_value(e, value, &error);
            return statusOf(error);
        }
        return status;
    });
}

bool GenicamNodeMap::entryUsable(ArvGcFeatureNode* entry) const
{
    return !unusable(arv_gc_feature_node_get_name(entry)) && usable(entry);
}

void GenicamNodeMap::entryRange(ArvGcNode* enumeration, int64_t& min, int64_t& max)
{
    min = std::numeric_limits<int64_t>::min();
    max = std::numeric_limits<int64_t>::max();
    const std::string target = propertyText(enumeration, "pValue");
    ArvGcNode* value = target.empty() ? nullptr : ofType(node(target.c_str()), ARV_TYPE_GC_INTEGER);
    if (value == nullptr)
        return;
    // Limits that cannot be evaluated tell nothing of the register.
    GError* error = nullptr;
    const int64_t low = arv_gc_integer_get_min(ARV_GC_INTEGER(value), &error);
    if (limitStatus(value, target.c_str(), "pMin", error, low != 0) != WOX_OK)
        return;
    const int64_t high = arv_gc_integer_get_max(ARV_GC_INTEGER(value), &error);
    if (limitStatus(value, target.c_str(), "pMax", error, high != 0) != WOX_OK || low > high)
        return;
    min = low;
    max = high;
}

int GenicamNodeMap::setEnumByString(const char* name, const char* entryName)
{
    return writing([&]() -> int {
        const int64_t value = enumEntryValue(name, entryName);
        if (!hasNode(name))
            return static_cast<int>(WOX_E_GC_ARGUMENT);
        if (value < 0 && kind(name) == FeatureKind::Enumeration)
            return static_cast<int>(WOX_E_GC_RANGE);
        return setEnum(name, value);
    });
}

int64_t GenicamNodeMap::enumEntryValue(const char* enumeration, const char* entryName)
{
    ArvGcNode* n = node(enumeration);
    if (n == nullptr || !ARV_IS_GC_ENUMERATION(n) || entryName == nullptr)
        return -1;
    GError* error = nullptr;
    for (const GSList* it = arv_gc_enumeration_get_entries(ARV_GC_ENUMERATION(n)); it != nullptr; it = it->next) {
        ArvGcFeatureNode* entry = ARV_GC_FEATURE_NODE(it->data);
        if (std::strcmp(arv_gc_feature_node_get_name(entry), entryName) != 0)
            continue;
        const int64_t v = arv_gc_enum_entry_get_value(ARV_GC_ENUM_ENTRY(entry), &error);
        return failed(error) ? -1 : v;
    }
    return -1;
}

int GenicamNodeMap::getBool(const char* name, bool& out)
{
    return reading(name, static_cast<int>(WOX_E_GC_GENERIC), [&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Boolean, Use::Read, n))
            return status;
        GError* error = nullptr;
        out = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(n), &error);
        return valueStatus(name, error, false);
    });
}

int GenicamNodeMap::setBool(const char* name, bool value)
{
    return writing([&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Boolean, Use::Write, n))
            return status;
        GError* error = nullptr;
        arv_gc_boolean_set_value(ARV_GC_BOOLEAN(n), value, &error);
        return statusOf(error);
    });
}

int GenicamNodeMap::getString(const char* name, std::string& out, int64_t& maxLength)
{
    return reading(name, static_cast<int>(WOX_E_GC_GENERIC), [&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::String, Use::Read, n))
            return status;
        GError* error = nullptr;
        const char* value = arv_gc_string_get_value(ARV_GC_STRING(n), &error);
        if (int status = statusOf(error))
            return status;
        out = value ? value : "";
        maxLength = arv_gc_string_get_max_length(ARV_GC_STRING(n), &error);
        failed(error);
        return WOX_OK;
    });
}

int GenicamNodeMap::setString(const char* name, const char* value)
{
    return writing([&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::String, Use::Write, n))
            return status;
        GError* error = nullptr;
        const int64_t maxLength = arv_gc_string_get_max_length(ARV_GC_STRING(n), &error);
        if (int status = statusOf(error))
            return status;
        if (static_cast<int64_t>(std::strlen(value)) > maxLength)
            return static_cast<int>(WOX_E_GC_RANGE);
        arv_gc_string_set_value(ARV_GC_STRING(n), value, &error);
        return statusOf(error);
    });
}

int GenicamNodeMap::execute(const char* name)
{
    return writing([&]() -> int {
        ArvGcNode* n = nullptr;
        if (int status = clientNode(name, FeatureKind::Command, Use::Write, n))
            return status;
        GError* error = nullptr;
        arv_gc_command_execute(ARV_GC_COMMAND(n), &error);
        return statusOf(error);
    });
}

bool GenicamNodeMap::readInt(const char* name, int64_t& value)
{
    return reading(name, false, [&]() -> bool {
        ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_INTEGER);
        return n != nullptr && fetch(ARV_GC_INTEGER(n), arv_gc_integer_get_value, value) &&
               divisionCheck(name, value != 0) == WOX_OK;
    });
}

bool GenicamNodeMap::readFloat(const char* name, double& value)
{
    return reading(name, false, [&]() -> bool {
        ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_FLOAT);
        return n != nullptr && fetch(ARV_GC_FLOAT(n), arv_gc_float_get_value, value) &&
               divisionCheck(name, value != 0) == WOX_OK;
    });
}

bool GenicamNodeMap::readBool(const char* name, bool& value)
{
    return reading(name, false, [&]() -> bool {
        ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_BOOLEAN);
        return n != nullptr && fetch(ARV_GC_BOOLEAN(n), arv_gc_boolean_get_value, value) &&
               divisionCheck(name, false) == WOX_OK;
    });
}

std::string GenicamNodeMap::readEnumEntry(const char* name)
{
    return reading(name, std::string(), [&]() -> std::string {
        ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_ENUMERATION);
        if (n == nullptr)
            return std::string();
        GError* error = nullptr;
        const char* value = arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(n), &error);
        if (failed(error) || value == nullptr || divisionCheck(name, false) != WOX_OK)
            return std::string();
        return value;
    });
}

bool GenicamNodeMap::writeInt(const char* name, int64_t value)
{
    return writing([&]() -> bool {
        ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_INTEGER);
        return n != nullptr && writeCheck(name, double(value), value) == WOX_OK &&
               store(ARV_GC_INTEGER(n), arv_gc_integer_set_value, value);
    });
}

bool GenicamNodeMap::writeFloat(const char* name, double value)
{
    return writing([&]() -> bool {
        ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_FLOAT);
        return n != nullptr && writeCheck(name, value, int64_t(value)) == WOX_OK &&
               store(ARV_GC_FLOAT(n), arv_gc_float_set_value, value);
    });
}

bool GenicamNodeMap::writeFromString(const char* name, const char* value)
{
    return writing([&]() -> bool {
        ArvGcNode* n = node(name);
        if (n == nullptr || value == nullptr)
            return false;
        GError* error = nullptr;
        if (ARV_IS_GC_ENUMERATION(n)) {
            char* end = nullptr;
            const long long v = std::strtoll(value, &end, 0);
            if (end != value && *end == '\0')
                arv_gc_enumeration_set_int_value(ARV_GC_ENUMERATION(n), v, &error);
            else
                arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(n), value, &error);
        } else if (ARV_IS_GC_BOOLEAN(n)) {
            const bool on = std::strcmp(value, "1") == 0 || g_ascii_strcasecmp(value, "true") == 0;
            arv_gc_boolean_set_value(ARV_GC_BOOLEAN(n), on, &error);
        } else if (ARV_IS_GC_FLOAT(n)) {
            arv_gc_float_set_value(ARV_GC_FLOAT(n), g_ascii_strtod(value, nullptr), &error);
        } else if (ARV_IS_GC_STRING(n)) {
            arv_gc_string_set_value(ARV_GC_STRING(n), value, &error);
        } else if (ARV_IS_GC_INTEGER(n)) {
            arv_gc_integer_set_value(ARV_GC_INTEGER(n), std::strtoll(value, nullptr, 0), &error);
        } else if (ARV_IS_GC_COMMAND(n)) {
            arv_gc_command_execute(ARV_GC_COMMAND(n), &error);
        } else {
            return false;
        }
        return !failed(error);
    });
}

std::string GenicamNodeMap::valueAsString(const char* name)
{
    return reading(name, std::string(), [&]() -> std::string {
        ArvGcNode* n = node(name);
        if (n == nullptr)
            return std::string();
        GError* error = nullptr;
        if (ARV_IS_GC_ENUMERATION(n)) {
            const int64_t v = arv_gc_enumeration_get_int_value(ARV_GC_ENUMERATION(n), &error);
            return failed(error) || divisionCheck(name, v != 0) ? std::string() : std::to_string(v);
        }
        if (ARV_IS_GC_BOOLEAN(n)) {
            const bool v = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(n), &error);
            return failed(error) || divisionCheck(name, false) ? std::string() : std::string(v ? "1" : "0");
        }
        if (ARV_IS_GC_FLOAT(n)) {
            const double v = arv_gc_float_get_value(ARV_GC_FLOAT(n), &error);
            if (failed(error) || !std::isfinite(v) || divisionCheck(name, v != 0))
                return std::string();
            char text[G_ASCII_DTOSTR_BUF_SIZE];
            return g_ascii_dtostr(text, sizeof text, v);
        }
        if (ARV_IS_GC_STRING(n)) {
            const char* v = arv_gc_string_get_value(ARV_GC_STRING(n), &error);
            return failed(error) || v == nullptr ? std::string() : std::string(v);
        }
        if (ARV_IS_GC_INTEGER(n)) {
            const int64_t v = arv_gc_integer_get_value(ARV_GC_INTEGER(n), &error);
            return failed(error) || divisionCheck(name, v != 0) ? std::string() : std::to_string(v);
        }
        return std::string();
    });
}

// Whether one of the nodes named says it clears itself (an IsSelfClearing of Yes among its
// own elements). The engine keeps no such element, so the text is read.
static bool selfClearing(const std::string& xml, const QSet<QString>& names)
{
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), int(xml.size())));
    int depth = 0;
    int nodeDepth = -1;  // depth of the open node named, if any
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (nodeDepth < 0 && names.contains(reader.attributes().value(QLatin1String("Name")).toString()))
                nodeDepth = depth;
            else if (nodeDepth >= 0 && depth == nodeDepth + 1 && reader.name() == QLatin1String("IsSelfClearing") &&
                     reader.readElementText().trimmed() == QLatin1String("Yes"))
                return true;
            // readElementText() ends at the element's end.
            if (reader.isEndElement())
                --depth;
            break;
        case QXmlStreamReader::EndElement:
            if (depth == nodeDepth)
                nodeDepth = -1;
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

bool GenicamNodeMap::writeReadsBack(const char* name)
{
    ArvGcNode* n = node(name);
    QSet<QString> names;
    for (int depth = 0; n != nullptr && depth < kMaxReferenceDepth; ++depth) {
        ArvGcFeatureNode* f = feature(n);
        if (f == nullptr || ARV_IS_GC_COMMAND(n) || arv_gc_feature_node_get_actual_access_mode(f) != ARV_GC_ACCESS_MODE_RW)
            return false;
        names.insert(QString::fromUtf8(arv_gc_feature_node_get_name(f)));
        if (ARV_IS_GC_REGISTER(n))
            return !selfClearing(m_text, names);
        const std::string next = propertyText(n, "pValue");
        n = next.empty() ? nullptr : node(next.c_str());
    }
    return false;
}

namespace {

// A node of a description as its text gives it, for telling what a register at an address is.
struct TextNode {
    QString tag;
    QString pValue;
    QString pPort;
    QString structReg;  // a StructEntry: the StructReg it belongs to
    int addresses = 0;  // Address elements: a register's address is their sum with the computed terms
    bool computedAddress = false;
    uint64_t address = 0;
    bool literalLength = false;
    uint64_t length = 0;
    QString accessMode;
    bool selfClearing = false;
    bool chunkPort = false;  // a Port of chunk data, not of the device's registers
};

bool literalNumber(const QString& text, uint64_t& value)
{
    bool ok = false;
    const QString t = text.trimmed();
    value = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16) : t.toULongLong(&ok, 10);
    return ok;
}

// The nodes of a description's text by name, each StructEntry under its own name.
QHash<QString, TextNode> textNodes(const std::string& xml)
{
    QHash<QString, TextNode> nodes;
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), int(xml.size())));
    QVector<QString> open;  // names of the open elements
    QString current;        // the node (or structure entry) whose elements are read
    int currentDepth = -1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (open.size() == currentDepth) {
                const TextNode& done = nodes[current];
                current = done.structReg;  // back to the structure an entry belongs to
                currentDepth = current.isEmpty() ? -1 : currentDepth - 1;
            }
            open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString tag = reader.name().toString();
        const QString parent = open.isEmpty() ? QString() : open.back();
        open.push_back(tag);
        const QString name = reader.attributes().value(QLatin1String("Name")).toString();
        const bool node = !name.isEmpty() && (parent == QLatin1String("RegisterDescription") || parent == QLatin1String("Group"));
        const bool entry = !name.isEmpty() && tag == QLatin1String("StructEntry") && !current.isEmpty() &&
                           open.size() == currentDepth + 1;
        if (node || entry) {
            TextNode& n = nodes[name];
            n.tag = tag;
            if (entry)
                n.structReg = current;
            current = name;
            currentDepth = open.size();
            continue;
        }
        if (current.isEmpty() || open.size() != currentDepth + 1)
            continue;
        TextNode& n = nodes[current];
        if (tag == QLatin1String("pAddress") || tag == QLatin1String("pIndex") || tag == QLatin1String("IntSwissKnife")) {
            n.computedAddress = true;
            continue;
        }
        if (tag == QLatin1String("ChunkID")) {
            n.chunkPort = true;
            continue;
        }
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        open.pop_back();  // its end was read with the text
        if (tag == QLatin1String("Address")) {
            ++n.addresses;
            if (!literalNumber(text, n.address))
                n.computedAddress = true;
        } else if (tag == QLatin1String("Length")) {
            n.literalLength = literalNumber(text, n.length);
        } else if (tag == QLatin1String("pLength")) {
            n.literalLength = false;
            n.length = ~uint64_t(0);
        } else if (tag == QLatin1String("AccessMode")) {
            n.accessMode = text.trimmed();
        } else if (tag == QLatin1String("IsSelfClearing")) {
            n.selfClearing = n.selfClearing || text.trimmed() == QLatin1String("Yes");
        } else if (tag == QLatin1String("pValue")) {
            n.pValue = text.trimmed();
        } else if (tag == QLatin1String("pPort")) {
            n.pPort = text.trimmed();
        }
    }
    return nodes;
}

bool isRegisterTag(const QString& tag)
{
    // Never destroyed: asked on the SDK's threads, which may outlive static objects at exit().
    static const QSet<QString>* tags =
        new QSet<QString>{QStringLiteral("IntReg"),    QStringLiteral("MaskedIntReg"), QStringLiteral("Register"),
                          QStringLiteral("FloatReg"),  QStringLiteral("StringReg"),    QStringLiteral("StructReg")};
    return tags->contains(tag);
}

}  // namespace

bool GenicamNodeMap::portWriteReadsBack(uint64_t address, uint64_t length)
{
    if (length == 0 || address + length < address)
        return false;
    const QHash<QString, TextNode> nodes = textNodes(m_text);
    // The registers a command writes, or a node marked as clearing itself: through its pValue
    // chain (a structure entry stands for its structure).
    QSet<QString> acted;
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (it->tag != QLatin1String("Command") && !it->selfClearing)
            continue;
        QString name = it.key();
        for (int depth = 0; depth < kMaxReferenceDepth && nodes.contains(name); ++depth) {
            const TextNode& n = nodes[name];
            if (!n.structReg.isEmpty()) {
                acted.insert(n.structReg);
                break;
            }
            if (isRegisterTag(n.tag)) {
                acted.insert(name);
                break;
            }
            name = n.pValue;
        }
    }
    // A structure with an entry that is not plain is not plain.
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (!it->structReg.isEmpty() &&
            (it->selfClearing || (!it->accessMode.isEmpty() && it->accessMode != QLatin1String("RW"))))
            acted.insert(it->structReg);
    }
    std::vector<std::pair<uint64_t, uint64_t>> plain;  // [from, to) of the plain registers
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        const TextNode& r = *it;
        if (!isRegisterTag(r.tag) || !r.structReg.isEmpty())
            continue;
        const auto port = nodes.constFind(r.pPort);
        if (port == nodes.constEnd() || port->tag != QLatin1String("Port") || port->chunkPort)
            continue;  // not of the device's own registers
        const bool isPlain = r.accessMode == QLatin1String("RW") && !r.selfClearing && !acted.contains(it.key());
        const bool placed = r.addresses == 1 && !r.computedAddress && r.literalLength && r.length > 0 &&
                            r.address + r.length > r.address;
        if (!placed) {
            // One that may be anywhere may be where the write went.
            if (!isPlain)
                return false;
            continue;
        }
        const bool overlaps = r.address < address + length && address < r.address + r.length;
        if (!overlaps)
            continue;
        if (!isPlain)
            return false;
        plain.emplace_back(r.address, r.address + r.length);
    }
    // Every byte written is of a plain register the description places.
    std::sort(plain.begin(), plain.end());
    uint64_t covered = address;
    for (const auto& range : plain) {
        if (range.first > covered)
            break;
        covered = std::max(covered, range.second);
    }
    return covered >= address + length;
}

uint64_t GenicamNodeMap::registerAddress(const char* name)
{
    ArvGcNode* n = node(name);
    if (n == nullptr)
        return 0;
    if (!ARV_IS_GC_REGISTER(n)) {
        const std::string target = propertyText(n, "pValue");
        n = target.empty() ? nullptr : node(target.c_str());
        if (n == nullptr || !ARV_IS_GC_REGISTER(n))
            return 0;
    }
    GError* error = nullptr;
    const uint64_t address = arv_gc_register_get_address(ARV_GC_REGISTER(n), &error);
    return failed(error) ? 0 : address;
}

int64_t GenicamNodeMap::registerLength(const char* name)
{
    ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_REGISTER);
    if (n == nullptr)
        return -1;
    GError* error = nullptr;
    const guint64 length = arv_gc_register_get_length(ARV_GC_REGISTER(n), &error);
    return failed(error) ? -1 : static_cast<int64_t>(length);
}

bool GenicamNodeMap::readRegisterBytes(const char* name, void* buffer, size_t length)
{
    ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_REGISTER);
    if (n == nullptr)
        return false;
    GError* error = nullptr;
    arv_gc_register_get(ARV_GC_REGISTER(n), buffer, length, &error);
    return !failed(error);
}

bool GenicamNodeMap::writeRegisterBytes(const char* name, const void* buffer, size_t length)
{
    ArvGcNode* n = ofType(node(name), ARV_TYPE_GC_REGISTER);
    if (n == nullptr)
        return false;
    GError* error = nullptr;
    arv_gc_register_set(ARV_GC_REGISTER(n), buffer, length, &error);
    return !failed(error);
}

std::vector<std::string> GenicamNodeMap::features()
{
    std::vector<std::string> out;
    std::set<ArvGcNode*> entered;  // each category once: categories may list each other in a circle
    std::vector<ArvGcNode*> stack{found("Root")};
    while (!stack.empty()) {
        ArvGcNode* n = stack.back();
        stack.pop_back();
        if (n == nullptr || !ARV_IS_GC_CATEGORY(n) || !entered.insert(n).second)
            continue;
        const GSList* list = arv_gc_category_get_features(ARV_GC_CATEGORY(n));
        std::vector<ArvGcNode*> children;
        for (const GSList* it = list; it != nullptr; it = it->next) {
            const char* childName = static_cast<const char*>(it->data);
            out.push_back(childName);
            children.push_back(found(childName));
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

}  // namespace genicam
}  // namespace wox
