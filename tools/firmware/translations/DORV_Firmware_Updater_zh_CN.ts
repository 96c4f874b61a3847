<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>MainWidget</name>
        <message>
            <source>Firmware Updater</source>
            <translation>固件升级工具</translation>
        </message>
        <message>
            <source>Upgrade File:</source>
            <translation>升级文件:</translation>
        </message>
        <message>
            <source>Upgrade</source>
            <translation>升级</translation>
        </message>
        <message>
            <source>Select Upgrade File</source>
            <translation>选择升级文件</translation>
        </message>
        <message>
            <source>Upgrade File(*.dav *.bin)</source>
            <translation>升级文件(*.dav *.bin)</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>错误</translation>
        </message>
        <message>
            <source>Please select the upgrade file.</source>
            <translation>请选择升级文件。</translation>
        </message>
        <message>
            <source>The Reasons of failure :</source>
            <translation>失败原因:</translation>
        </message>
        <message>
            <source>Upgraded.</source>
            <translation>已升级。</translation>
        </message>
    </context>
    <context>
        <name>QSplitPacketDialog</name>
        <message>
            <source>Split Packet</source>
            <translation>拆分升级包</translation>
        </message>
        <message>
            <source>Model Name</source>
            <translation>型号名称</translation>
        </message>
        <message>
            <source>Select</source>
            <translation>选择</translation>
        </message>
        <message>
            <source>Split</source>
            <translation>拆分</translation>
        </message>
        <message>
            <source>Select Big Packet:</source>
            <translation>选择大升级包:</translation>
        </message>
        <message>
            <source>Save Small Packet to:</source>
            <translation>小升级包保存到:</translation>
        </message>
        <message>
            <source>Select Upgrade File</source>
            <translation>选择升级文件</translation>
        </message>
        <message>
            <source>Upgrade File(*.dav)</source>
            <translation>升级文件(*.dav)</translation>
        </message>
        <message>
            <source>Failed to split the packet.</source>
            <translation>拆分升级包失败。</translation>
        </message>
        <message>
            <source>Save Upgrade File</source>
            <translation>保存升级文件</translation>
        </message>
        <message>
            <source>Splitting packet completed.</source>
            <translation>拆分升级包完成。</translation>
        </message>
        <message>
            <source>Splitting packet failed.</source>
            <translation>拆分升级包失败。</translation>
        </message>
    </context>
    <context>
        <name>QUpgradeThread</name>
        <message>
            <source>Please select the upgrade file.</source>
            <translation>请选择升级文件。</translation>
        </message>
    </context>
</TS>
