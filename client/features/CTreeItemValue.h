// The value holders of the feature tree: one class per GenICam node type. Each keeps the
// node's texts and the value last read from the camera with its limits. The loading
// threads write the public fields; every reader takes CTreeItem::TreeLock() around reads
// of fields a loading thread may be writing.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

// Result of CTreeIntergerItemValue::GetRepresentation; doubles as the line edit's kind.
enum IntegerRepresentation : int {
    INT_REPRESENTATION_DECIMAL = 2,
    INT_REPRESENTATION_HEX = 3,
    INT_REPRESENTATION_IPV4 = 4,
    INT_REPRESENTATION_MASK = 5,
    INT_REPRESENTATION_MAC = 6,
};

class CTreeItemValue
{
public:
    CTreeItemValue() = default;
    virtual ~CTreeItemValue() = default;
    CTreeItemValue(const CTreeItemValue&) = delete;
    CTreeItemValue& operator=(const CTreeItemValue&) = delete;

    // The value as the value column shows it.
    virtual QString toString() const { return QString(); }

    QString name;         // GenICam node name
    QString description;
    QString displayName;  // shown in the name column
    QString toolTip;      // rich text shown over the value column
};

class CTreeBooleanItemValue : public CTreeItemValue
{
public:
    QString toString() const override;
    bool value = false;
};

class CTreeCommandItemValue : public CTreeItemValue
{
};

class CTreeIntergerItemValue : public CTreeItemValue
{
public:
    QString toString() const override;
    IntegerRepresentation GetRepresentation() const;

    QString representation;  // the node's GenICam Representation
    int64_t value = -1;
    int64_t minimum = -1;
    int64_t maximum = -1;
    int64_t increment = -1;
};

class CTreeFloatItemValue : public CTreeItemValue
{
public:
    QString toString() const override;
    float value = -1.0f;
    float minimum = -1.0f;
    float maximum = -1.0f;
};

class CTreeStringItemValue : public CTreeItemValue
{
public:
    QString toString() const override { return value; }
    uint32_t maxLength = 0;
    QString value;
};

class CTreeEnumationItemValue : public CTreeItemValue
{
public:
    QString toString() const override { return entries.value(currentValue); }
    int32_t currentValue = -1;
    QMap<int32_t, QString> entries;  // entry value -> entry name
    QStringList entryNames;          // in XML order, no duplicates
};

// A new holder for a node type ("Boolean", "Command", "Integer", "Enumeration", "Float",
// "StringReg"; anything else gives the base holder).
CTreeItemValue* CreateItemValue(const QString& type);
