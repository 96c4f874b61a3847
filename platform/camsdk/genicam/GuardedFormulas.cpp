/*
 * Rewrites the formulas of a GenICam description so that a division by zero in the branch a
 * condition does not take no longer spoils the result of the branch it does take. The text is
 * first searched for formulas holding both a condition and a division, and only then read as XML.
 * Each formula found is split into tokens, written again with guarded divisors and tried in
 * Aravis's evaluator against the original. Whatever fails on the way, be it an unknown character,
 * a depth or length limit or a differing value, leaves that formula or the whole text as it came.
 * A division by zero in the branch taken still reaches the engine as one.
 */
#include "GuardedFormulas.h"

#include <arv.h>

#include <QString>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace wox {
namespace genicam {
namespace {

constexpr size_t kLongestGuarded = 16384;  // a rewrite longer than this leaves the formula alone
constexpr int kDeepest = 64;               // parentheses and conditions nested deeper: left alone

// Text is kept exactly as written, so a number's notation (hexadecimal, exponent) goes into the
// rewrite unchanged.
struct Token {
    enum Kind { Number, Name, Operator, End } kind;
    std::string text;
};

// The formula's tokens; false on a character the engine's formulas do not have.
bool tokenize(const std::string& f, std::vector<Token>& tokens)
{
    // Tried in order, first match wins, so the two-character operators must stay ahead of their
    // first characters: with "*" before "**", a power would be read as two multiplications.
    static const char* const kOperators[] = {"**", "<<", ">>", "<=", ">=", "<>", "&&", "||", "+", "-", "*", "/",
                                             "%",  "&",  "|",  "^",  "~",  "=",  "<",  ">",  "?", ":", "(", ")", ","};
    size_t i = 0;
    while (i < f.size()) {
        const unsigned char c = static_cast<unsigned char>(f[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (std::isdigit(c) || (c == '.' && i + 1 < f.size() && std::isdigit(static_cast<unsigned char>(f[i + 1])))) {
            size_t j = i;
            // A sign belongs to the number only right after an exponent's e, and not in
            // hexadecimal: "1e-3" is one token, while "0x1E+2" is "0x1E", "+" and "2". The first
            // character is a digit or a dot, so f[j - 1] is not read before the number's start.
            // The digits are not validated here; a malformed number is left for the evaluator to
            // reject.
            while (j < f.size() && (std::isalnum(static_cast<unsigned char>(f[j])) || f[j] == '.' ||
                                    ((f[j] == '+' || f[j] == '-') && (f[j - 1] == 'e' || f[j - 1] == 'E') &&
                                     !(f[i] == '0' && i + 1 < f.size() && (f[i + 1] == 'x' || f[i + 1] == 'X')))))
                ++j;
            tokens.push_back({Token::Number, f.substr(i, j - i)});
            i = j;
            continue;
        }
        if (std::isalpha(c) || c == '_') {
            size_t j = i;
            while (j < f.size() && (std::isalnum(static_cast<unsigned char>(f[j])) || f[j] == '_'))
                ++j;
            tokens.push_back({Token::Name, f.substr(i, j - i)});
            i = j;
            continue;
        }
        bool matched = false;
        for (const char* op : kOperators) {
            const size_t n = std::strlen(op);
            if (f.compare(i, n, op) == 0) {
                tokens.push_back({Token::Operator, op});
                i += n;
                matched = true;
                break;
            }
        }
        // A name with a dot in it, such as "A.B", ends here too, since a lone "." is no operator;
        // its formula then stays unguarded.
        if (!matched)
            return false;
    }
    // The closing End token lets the rewriter look at the current token without a bounds check: it
    // steps only past numbers, names and operators, so it never moves beyond this one.
    tokens.push_back({Token::End, std::string()});
    return true;
}

// Reads the tokens and writes the formula again, divisors guarded. The engine's own order of
// operators decides nothing here but what a divisor is (a signed operand and its powers:
// unary signs bind before "**", "**" before "*", "/" and "%") and what a condition's parts
// are (": ?" binds last, from the right): every other token is written as it came.
class Rewriter
{
public:
    // Keeps a reference to the tokens, which must outlive the rewriter. An instance serves one
    // run, as position, depth and the changed flag are not reset.
    Rewriter(const std::vector<Token>& tokens, bool integer) : m_tokens(tokens), m_integer(integer) {}

    bool run(std::string& out)
    {
        // Tokens left over after a full expression, such as a stray ")" or two names in a row,
        // mean the formula was not understood, and a partial rewrite must not be used.
        if (!expression(std::string(), out) || peek().kind != Token::End)
            return false;
        return true;
    }
    bool changed() const { return m_changed; }

private:
    const Token& peek() const { return m_tokens[m_at]; }
    bool isOp(const char* op) const { return peek().kind == Token::Operator && peek().text == op; }

    // condition level: seq [ "?" expression ":" expression ]
    bool expression(const std::string& guard, std::string& out)
    {
        // Each parenthesis, function argument and branch enters here once more, so this bounds the
        // recursion. The failing returns leave the depth raised, which does no harm because a
        // failure abandons the whole run.
        if (++m_depth > kDeepest)
            return false;
        std::string condition;
        if (!sequence(guard, condition))
            return false;
        if (!isOp("?")) {
            out += condition;
            --m_depth;
            return true;
        }
        ++m_at;
        // The start of a comparison that tells whether a branch is taken. It repeats the rewritten
        // condition, so divisions inside it keep their guards. In a floating-point formula only
        // the whole part counts: a condition of 0.5 is treated as 0, that is, as choosing the
        // second branch.
        const std::string c = m_integer ? "((" + condition + ") " : "(TRUNC(" + condition + ") ";
        std::string whenTrue;
        std::string whenFalse;
        // A guard is non-zero exactly when its branch is not taken: the first branch is skipped
        // when the condition is 0, the second when it is not. Swapping the two would hide real
        // divisions by zero and leave the harmless ones failing.
        if (!expression(join(guard, c + "= 0)"), whenTrue) || !isOp(":"))
            return false;
        ++m_at;
        if (!expression(join(guard, c + "<> 0)"), whenFalse))
            return false;
        out += condition + " ? " + whenTrue + " : " + whenFalse;
        --m_depth;
        return true;
    }

    static std::string join(const std::string& guard, const std::string& more)
    {
        // Guards of nested conditions are added up: the sum is 0 only when every enclosing branch
        // is taken, and otherwise 1 or more. Its size does not matter, as the quotient it leads to
        // is discarded.
        return guard.empty() ? more : guard + " + " + more;
    }

    // operands joined by binary operators, up to "?", ":", ")", "," or the end
    bool sequence(const std::string& guard, std::string& out)
    {
        if (!operand(guard, out))
            return false;
        for (;;) {
            const Token& t = peek();
            if (t.kind != Token::Operator || t.text == "?" || t.text == ":" || t.text == ")" || t.text == ",")
                return true;
            // Neither can join two operands, so "2 (3)" or "A ~ B" gives up the rewrite.
            if (t.text == "(" || t.text == "~")
                return false;
            const bool divides = t.text == "/" || t.text == "%";
            out += " " + t.text + " ";
            ++m_at;
            // Outside any branch the guard is empty and the division is always computed for its
            // value, so its divisor stays as written.
            if (!divides || guard.empty()) {
                if (!operand(guard, out))
                    return false;
                continue;
            }
            std::string divisor;
            if (!operand(guard, divisor))
                return false;
            // For example "A = 0 ? 0 : 100 / A" becomes "A = 0 ? 0 : 100 / ((A) + ((A) = 0) * (((A
            // = 0) <> 0)))". With A at 0 the divisor is 0 + 1 * 1 = 1, and the 100 computed is
            // dropped for the 0 of the first branch. With A at 5 it is 5 + 0 * 0 = 5, giving 20 as
            // before. In a taken branch the guard is 0, so a zero divisor stays zero.
            out += "((" + divisor + ") + ((" + divisor + ") = 0) * (" + guard + "))";
            m_changed = true;
        }
    }

    // signs, a primary, and its powers
    bool operand(const std::string& guard, std::string& out)
    {
        // Takes a whole chain of powers as one operand, so in "A / B ** C" the guarded divisor is
        // "B ** C" and not B alone. Each exponent may carry its own signs, as in "2 ** -3".
        for (;;) {
            while (isOp("-") || isOp("+") || isOp("~")) {
                out += peek().text;
                ++m_at;
            }
            if (!primary(guard, out))
                return false;
            if (!isOp("**"))
                return true;
            out += " ** ";
            ++m_at;
        }
    }

    bool primary(const std::string& guard, std::string& out)
    {
        const Token t = peek();
        if (t.kind == Token::Number) {
            out += t.text;
            ++m_at;
            return true;
        }
        if (t.kind == Token::Name) {
            out += t.text;
            ++m_at;
            // A name followed by a parenthesis is a function call. Its arguments are full
            // expressions under the same guard, so divisions inside them are guarded as well.
            if (!isOp("("))
                return true;
            ++m_at;
            out += "(";
            if (!isOp(")")) {
                for (;;) {
                    if (!expression(guard, out))
                        return false;
                    if (!isOp(","))
                        break;
                    out += ", ";
                    ++m_at;
                }
            }
            if (!isOp(")"))
                return false;
            out += ")";
            ++m_at;
            return true;
        }
        if (isOp("(")) {
            ++m_at;
            out += "(";
            if (!expression(guard, out) || !isOp(")"))
                return false;
            out += ")";
            ++m_at;
            return true;
        }
        return false;
    }

    const std::vector<Token>& m_tokens;
    bool m_integer;
    size_t m_at = 0;
    int m_depth = 0;
    bool m_changed = false;
};

// Whether the engine gives the rewrite the value it gives the formula wherever it gives the
// formula one (tried at a few values of every name, as the check at load does), and no new
// fault. The rewrite is taken only then.
bool sameWhereDefined(const std::string& formula, const std::string& rewrite, const std::vector<Token>& tokens,
                      bool integer)
{
    std::set<std::string> names;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        // Function names and the constants PI and E are no variables and must not be given values.
        if (tokens[i].kind == Token::Name && !(tokens[i + 1].kind == Token::Operator && tokens[i + 1].text == "(") &&
            tokens[i].text != "PI" && tokens[i].text != "E")
            names.insert(tokens[i].text);
    }
    ArvEvaluator* a = arv_evaluator_new(formula.c_str());
    ArvEvaluator* b = arv_evaluator_new(rewrite.c_str());
    bool same = true;
    // All names at 0 is the case likeliest to meet a zero divisor; the other bases give each name
    // a different value, for example 1, 4 and 13 for three names from base 1.
    for (const gint64 base : {gint64(0), gint64(1009), gint64(-7919), gint64(65537), gint64(1)}) {
        gint64 value = base;
        for (const std::string& name : names) {
            arv_evaluator_set_int64_variable(a, name.c_str(), value);
            arv_evaluator_set_int64_variable(b, name.c_str(), value);
            value = base == 0 ? 0 : value * 3 + 1;
        }
        GError* ea = nullptr;
        GError* eb = nullptr;
        if (integer) {
            const gint64 va = arv_evaluator_evaluate_as_int64(a, &ea);
            const gint64 vb = arv_evaluator_evaluate_as_int64(b, &eb);
            // Where the original fails there is no value to compare, so the rewrite may do
            // anything; where it has a value, the rewrite must give the same one without an error.
            same = ea != nullptr || (eb == nullptr && va == vb);
        } else {
            const double va = arv_evaluator_evaluate_as_double(a, &ea);
            const double vb = arv_evaluator_evaluate_as_double(b, &eb);
            // NaN differs from itself, so two NaN results are accepted as equal explicitly.
            same = ea != nullptr || (eb == nullptr && (va == vb || (std::isnan(va) && std::isnan(vb))));
        }
        // The formula's own faults other than a division by zero stay the engine's.
        if (ea != nullptr && ea->code != 11 /* division by zero */)
            same = false;
        g_clear_error(&ea);
        g_clear_error(&eb);
        if (!same)
            break;
    }
    g_object_unref(a);
    g_object_unref(b);
    return same;
}

bool isFormula(const QStringRef& tag)
{
    return tag == QLatin1String("Formula") || tag == QLatin1String("FormulaTo") ||
           tag == QLatin1String("FormulaFrom") || tag == QLatin1String("Expression");
}

QString escaped(const QString& text)
{
    QString out = text;
    // The ampersand goes first; replaced later, it would turn the "&lt;" just written into
    // "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

// Whether a formula of the text has a condition and a division: read from the raw text,
// so that a description without one (most, however long) costs no second reading.
bool mayNeedGuards(const std::string& text)
{
    // The first prefix also finds FormulaTo and FormulaFrom. A match too many only costs the full
    // reading, which decides properly.
    for (const char* tag : {"<Formula", "<Expression"}) {
        for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
            const size_t open = text.find('>', at);
            const size_t close = open == std::string::npos ? open : text.find("</", open);
            if (close == std::string::npos)
                return true;  // the reading proper tells what this is
            const auto first = text.begin() + long(open);
            // The range ends before "</", so the slash of the end tag does not count as a
            // division.
            const auto last = text.begin() + long(close);
            if (std::find(first, last, '?') != last &&
                (std::find(first, last, '/') != last || std::find(first, last, '%') != last))
                return true;
        }
    }
    return false;
}

}  // namespace

// Returns the guarded formula, or an empty string when the formula is to be kept as it is.
// `integer` chooses both how conditions are compared with 0 and how the evaluator is asked for the
// trial values.
std::string guardedFormula(const std::string& formula, bool integer)
{
    if (formula.find('?') == std::string::npos ||
        (formula.find('/') == std::string::npos && formula.find('%') == std::string::npos))
        return std::string();
    std::vector<Token> tokens;
    if (!tokenize(formula, tokens))
        return std::string();
    Rewriter rewriter(tokens, integer);
    std::string out;
    if (!rewriter.run(out) || !rewriter.changed() || out.size() > kLongestGuarded)
        return std::string();
    if (!sameWhereDefined(formula, out, tokens, integer))
        return std::string();
    return out;
}

// Takes and returns UTF-8. Only the contents of changed formulas are replaced; the rest of the
// document is copied as it stands.
std::string withGuardedFormulas(const std::string& text)
{
    if (!mayNeedGuards(text))
        return text;
    // The reader works on this same string, so its character offsets can be used directly as
    // positions in it; offsets into the UTF-8 bytes would differ after any non-ASCII character.
    const QString document = QString::fromUtf8(text.data(), int(text.size()));
    QXmlStreamReader reader(document);
    struct Replacement {
        qint64 from;
        qint64 to;
        QString text;
    };
    QVector<Replacement> replacements;
    // Cameras repeat formulas (one per selector value, per channel): each is guarded once.
    std::map<std::pair<std::string, bool>, std::string> guardedOnce;
    QVector<QString> open;  // element names from the root down
    qint64 contentStart = -1;
    QString content;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            open.append(reader.name().toString());
            content.clear();
            // The offset is just past the start tag, where the content begins. A child element
            // that is no formula sets it to -1, which leaves a formula with such a child alone.
            contentStart = isFormula(reader.name()) ? reader.characterOffset() : -1;
            break;
        case QXmlStreamReader::Characters:
            // Content may come in several pieces, with entities already decoded, so it is
            // collected here and escaped again before it is put back.
            if (contentStart >= 0)
                content += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (contentStart >= 0 && open.size() >= 2) {
                // The parent element decides whether the formula is evaluated in integers; a
                // formula element under any other parent is not touched.
                const QString& kind = open.at(open.size() - 2);
                const bool integer = kind == QLatin1String("IntSwissKnife") || kind == QLatin1String("IntConverter");
                const bool formulaNode = integer || kind == QLatin1String("SwissKnife") || kind == QLatin1String("Converter");
                const QString endTag = QLatin1String("</") + reader.qualifiedName() + QLatin1Char('>');
                const qint64 end = reader.characterOffset() - endTag.size();
                std::string guarded;
                if (formulaNode) {
                    // The integer flag is part of the key because the same text gets a different
                    // rewrite in a floating-point node. Empty results are kept too, so a formula
                    // refused once is not tried again.
                    const auto key = std::make_pair(content.toStdString(), integer);
                    auto known = guardedOnce.find(key);
                    if (known == guardedOnce.end())
                        known = guardedOnce.emplace(key, guardedFormula(key.first, integer)).first;
                    guarded = known->second;
                }
                // The end tag's position is computed from its plain spelling. If it is written
                // otherwise, as "</Formula >" or a self-closing tag, the comparison fails and the
                // formula stays as it was.
                if (!guarded.empty() && end >= contentStart && document.midRef(int(end), endTag.size()) == endTag)
                    replacements.append({contentStart, end, escaped(QString::fromStdString(guarded))});
            }
            contentStart = -1;
            if (!open.isEmpty())
                open.removeLast();
            break;
        }
        default:
            break;
        }
    }
    // After an XML error the original text is returned whole, even if replacements were already
    // collected.
    if (reader.hasError() || replacements.isEmpty())
        return text;
    // Pieced together in one pass: replacing in place would move the rest of the text each time.
    QString out;
    out.reserve(document.size() + replacements.size() * 64);
    qint64 at = 0;
    // Replacements were added as end tags were met and do not overlap, so they are in ascending
    // order and one forward pass suffices.
    for (const Replacement& r : replacements) {
        out += document.midRef(int(at), int(r.from - at));
        out += r.text;
        at = r.to;
    }
    out += document.midRef(int(at));
    const QByteArray utf8 = out.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

}  // namespace genicam
}  // namespace wox
