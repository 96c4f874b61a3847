// A camera's GenICam node map: Aravis's GenICam engine over the camera's registers,
// either a register space a simulated camera keeps in process or a real camera that
// Aravis opened. Typed feature access with the checks a client sees (implemented,
// available, locked, access mode, limits and increment), the same for both, and raw
// access for the camera itself. Not thread-safe: the camera serialises its use.
#pragma once

#include "CameraBackend.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

typedef struct _ArvDevice ArvDevice;
typedef struct _ArvGc ArvGc;
typedef struct _ArvGcNode ArvGcNode;
typedef struct _ArvGcFeatureNode ArvGcFeatureNode;
typedef struct _GError GError;

namespace wox {
namespace genicam {

class RegisterReads;

class RegisterSpace
{
public:
    virtual ~RegisterSpace() = default;
    virtual bool readRegisters(uint64_t address, uint32_t size, void* buffer) = 0;
    virtual bool writeRegisters(uint64_t address, uint32_t size, const void* buffer) = 0;
};

class GenicamNodeMap
{
public:
    // Null when the XML cannot be loaded as a GenICam description with a "Root" category
    // (nesting deeper than kMaxDepth, a text past kMaxXmlBytes or kMaxElements among the
    // reasons); `refusal` then says why. The rest of a description loads, and the features a
    // client cannot be given a value of are not available (access mode NA, their reads and
    // writes fail) while the rest of the camera works: those whose evaluation could not end
    // (a node whose references lead back to it, references that fan out past
    // kMaxEvaluationSteps node evaluations, a chain of more than kMaxReferenceDepth nodes each
    // reading the next, which the engine's recursion would overflow the stack with), those of
    // a register whose length no register of its kind has (an integer register of no bytes
    // reads whatever memory held; one of kMaxRegisterBytes and more takes minutes to read
    // through a camera's control channel), and those that read a node the engine cannot
    // evaluate, or would evaluate to a value the camera never had (faultyNodes()): a formula
    // the engine cannot parse, an enumeration without entries, a command without its value,
    // a masked register's (or structure entry's) bits outside it, a byte order or sign of no
    // known kind, a literal that is no number, an address past 64 bits, a string register of
    // no bytes; and features that read a node the description lacks, which the engine reads
    // as 0 (lackingNodes()). All of them, directly or through other nodes. The description is
    // checked before the GenICam engine evaluates any of it: the engine follows references by
    // recursion, once per path, and would never return from such a text.
    static std::unique_ptr<GenicamNodeMap> load(const std::string& xml, RegisterSpace* registers,
                                                std::string* refusal = nullptr);
    // Why load() refuses this text, or "" (when it loads, or fails only in the engine).
    static std::string refusal(const std::string& xml);
    static constexpr size_t kMaxXmlBytes = size_t(64) << 20;
    static constexpr int kMaxDepth = 64;
    static constexpr long kMaxElements = 1000000;
    static constexpr long kMaxEvaluationSteps = 100000;
    static constexpr int kMaxReferenceDepth = 256;
    static constexpr long long kMaxRegisterBytes = 1 << 20;
    // The node map of a device Aravis opened (a real camera), whose GenICam engine and
    // register access are Aravis's own; holds a reference to the device. Null when the
    // device has no node map, or when its description is refused as load() refuses one
    // (`refusal` then says why): a camera's own text is as untrusted as any file. Refused as
    // well when a feature Aravis reads itself through the camera's own engine (the stream
    // channel's, a frame's chunks) could not end or reads a register of a length no register of
    // its kind has: no check of the node map stands before Aravis there.
    static std::unique_ptr<GenicamNodeMap> attach(ArvDevice* device, std::string* refusal = nullptr);
    // Has the node maps of real cameras see the register reads Aravis makes for them (see
    // RegisterReads): to be called before Aravis opens a camera, as attach() of the first of
    // a kind of device does it while other cameras may be in use.
    static void watchRealCameraReads();
    // Tries of an access to a real camera whose registers change between two reads of one try.
    static constexpr int kReadTries = 3;
    ~GenicamNodeMap();
    GenicamNodeMap(const GenicamNodeMap&) = delete;
    GenicamNodeMap& operator=(const GenicamNodeMap&) = delete;

    // The features that read a node the description lacks, each with the node lacked: never
    // available, and the camera's own access to them fails.
    const std::map<std::string, std::string>& lackingNodes() const { return m_lacking; }
    // The features that cannot be evaluated, each with why (naming the node at fault): never
    // available, as those that read a lacking node.
    const std::map<std::string, std::string>& faultyNodes() const { return m_faulty; }
    // The description as UTF-8 (its declaration saying so), as a client is to read it; and
    // how it was made so from the camera's bytes, "" when they were UTF-8 already.
    const std::string& text() const { return m_text; }
    const std::string& textNote() const { return m_textNote; }
    // Where a read that failed at evaluation says why (a formula that divided by zero on the
    // way its values took): once per node at fault.
    void setEvaluationLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }

    bool hasNode(const char* name) const;
    FeatureKind kind(const char* name) const;

    // Client access, with every check; WOX_* statuses.
    int accessMode(const char* name, bool writableHandle, WOX_XML_AccessMode& mode);
    int getInt(const char* name, IntFeature& out);
    int setInt(const char* name, int64_t value);
    int getFloat(const char* name, FloatFeature& out);
    int setFloat(const char* name, double value);
    int getEnum(const char* name, EnumFeature& out);
    int setEnum(const char* name, int64_t value);
    int setEnumByString(const char* name, const char* entry);
    int getBool(const char* name, bool& out);
    int setBool(const char* name, bool value);
    int getString(const char* name, std::string& out, int64_t& maxLength);
    int setString(const char* name, const char* value);
    int execute(const char* name);

    // The camera's own access: no checks but that of a division by zero (as the client's
    // reads); false when the node is missing or fails.
    bool readInt(const char* name, int64_t& value);
    bool readFloat(const char* name, double& value);
    bool readBool(const char* name, bool& value);
    std::string readEnumEntry(const char* name);  // symbolic name of the current entry, "" on failure
    bool writeInt(const char* name, int64_t value);
    bool writeFloat(const char* name, double value);
    bool writeFromString(const char* name, const char* value);
    std::string valueAsString(const char* name);
    // Address of a register node, or of the register behind a feature's pValue; 0 when none.
    uint64_t registerAddress(const char* name);
    int64_t enumEntryValue(const char* enumeration, const char* entry);  // -1 when none
    // Bytes of a register node (e.g. a file access buffer): its length (-1 when it is no
    // register), and whole-register reads and writes of at most that length.
    int64_t registerLength(const char* name);
    bool readRegisterBytes(const char* name, void* buffer, size_t length);
    bool writeRegisterBytes(const char* name, const void* buffer, size_t length);

    // Whether a client's write of the feature may be proven applied by reading back what it
    // wrote to the camera: the engine writes it to one register, through plain value nodes
    // (pValue), each readable and writable, none a command nor marked as clearing itself
    // (IsSelfClearing). A command's register, a write-only or self-clearing one holds
    // nothing that tells whether the write took effect.
    bool writeReadsBack(const char* name);
    // The same of a raw write of `length` bytes at `address` of the camera's registers: every
    // byte of it is of registers the description places there (a literal address and
    // length, on the device's port), each readable and writable, none a command's, nor one
    // that clears itself or that a node marked so writes; and no register the description
    // places by computation (which might be there) is otherwise.
    bool portWriteReadsBack(uint64_t address, uint64_t length);

    // Names of the features below the "Root" category, depth first; a category is entered
    // once, however often it is listed (a category may list itself).
    std::vector<std::string> features();

private:
    // Over the device's own GenICam engine, or over `own` (whose reference it takes).
    GenicamNodeMap(ArvDevice* device, ArvGc* own);
    enum class Use { Read, Write };

    ArvGcNode* found(const char* name) const;
    // Whether the feature reads a node the description lacks or one that cannot be evaluated.
    bool unusable(const char* name) const;
    // The node, unless it is unusable.
    ArvGcNode* node(const char* name) const;
    // An enumeration entry the client may see and choose: usable, implemented and available.
    bool entryUsable(ArvGcFeatureNode* entry) const;
    // The values the register behind an enumeration holds (every value when it cannot be told).
    void entryRange(ArvGcNode* enumeration, int64_t& min, int64_t& max);
    // WOX_OK when the feature may be read or written now, else the status the client gets.
    int checkAccess(ArvGcNode* node, Use use);
    // Finds a feature of the kind wanted and checks it for the use; the node in `n` on WOX_OK.
    int clientNode(const char* name, FeatureKind wanted, Use use, ArvGcNode*& n);
    // After the engine read the node's value: WOX_OK, or WOX_E_GC_GENERIC when a formula the
    // value read divided by zero (the engine reads such a formula as 0 and reports success).
    // `nonzero`: the value read was not 0, so the formula whose value it is divided by no zero.
    // `what` names what has no value then in the log, the node itself when "".
    int divisionCheck(const char* name, bool nonzero, const std::string& what = std::string());
    // The node a feature's limit ("pMin", "pMax", "pInc") reads, following pValue as the
    // engine does while a node has no limit of its own; "" when the limit is a number or none.
    std::string limitSource(ArvGcNode* n, const char* which) const;
    // After the engine read a limit of the node (leaving `error`, cleared here): WOX_OK, or
    // WOX_E_GC_GENERIC when the limit has no value (a formula on its way divided by zero, or
    // the engine could not evaluate it; the log says which and why), or the camera's status.
    int limitStatus(ArvGcNode* n, const char* name, const char* which, GError*& error, bool nonzero);
    // The limits of an integer (an increment of 0 or less counts as 1) or a float (an infinite
    // limit is the farthest number that way), checked so: WOX_OK or the status of a limit.
    int intLimits(ArvGcNode* n, const char* name, int64_t& min, int64_t& max, int64_t& inc);
    int floatLimits(ArvGcNode* n, const char* name, double& min, double& max);
    // Before the engine reads the node: WOX_OK, or WOX_E_GC_GENERIC when a register it would
    // read has a length from a node (pLength) that no register of its kind has: the engine
    // makes a buffer of any length, and one of -1 bytes ends the program.
    int lengthCheck(const char* name) const;
    // Before the engine writes `value` (as a float and as an integer) to the node: WOX_OK, or
    // WOX_E_GC_RANGE when a converter's FormulaTo it reaches through pValue divides by zero
    // with it (the engine would write 0 to the register and report success).
    int writeCheck(const char* name, double value, int64_t integer);
    // The checked nodes the node's value reads, itself among them, readers first.
    std::vector<const std::string*> checkedNodes(const char* name) const;
    // The status of a client's read of the node's value that left `error` (cleared here).
    int valueStatus(const char* name, GError*& error, bool nonzero);

    // One access of the node map (see RegisterReads): `access` as a client's read of the
    // feature, made again while a real camera's register read other bytes the second time
    // within it; `failure` when it does on every try (the log says which register).
    template <typename Result, typename Access>
    Result reading(const char* name, Result failure, Access access);
    // One access that writes: made once.
    template <typename Access>
    auto writing(Access access) -> decltype(access());

    struct Checks;

    ArvDevice* m_device = nullptr;
    ArvGc* m_gc = nullptr;
    ArvGc* m_ownGc = nullptr;
    std::string m_text;
    std::string m_textNote;
    std::map<std::string, std::string> m_lacking;
    std::map<std::string, std::string> m_faulty;
    std::unique_ptr<Checks> m_checks;  // null when no value reads a division or a register of a read length
    std::function<void(const std::string&)> m_log;
    std::set<std::string> m_limitsLogged;  // limits the log has named as not evaluated
    std::set<std::string> m_answersLogged;  // features and the camera's error answers to reading them
    std::unique_ptr<RegisterReads> m_reads;
};

}  // namespace genicam
}  // namespace wox
