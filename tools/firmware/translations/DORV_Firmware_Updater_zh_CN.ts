<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>MainWidget</name>
        <message>
            <source>%1 of %2 cameras failed: their rows say why.</source>
            <translation>%2 台相机中有 %1 台失败：原因见各自所在的行。</translation>
        </message>
        <message>
            <source>Upgrading process is over.</source>
            <translation>升级过程结束。</translation>
        </message>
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
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Firmware upgrades are still running. Stop following them and close?
Closing can interrupt a camera still receiving its firmware, which may then not start again; cameras that have not begun keep their firmware.</source>
            <translation>固件升级仍在进行。要停止跟踪升级并关闭吗？
关闭可能中断仍在接收固件的相机，使其无法再启动；尚未开始升级的相机保留原有固件。</translation>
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
            <source>The file cannot be read, or is not an upgrade file: choose the upgrade file made for %1.</source>
            <translation>无法读取该文件，或它不是升级文件：请选择为 %1 制作的升级文件。</translation>
        </message>
        <message>
            <source>The upgrade file is made for another camera model: choose the one made for %1.</source>
            <translation>该升级文件是为其他型号的相机制作的：请选择为 %1 制作的升级文件。</translation>
        </message>
        <message>
            <source>This camera is not upgraded through this program: use its maker&apos;s own upgrade tool.</source>
            <translation>本程序无法升级此相机：请使用相机厂商自己的升级工具。</translation>
        </message>
        <message>
            <source>The camera is still writing the firmware of an earlier upgrade (%1%). Leave it powered until it restarts, then upgrade again.</source>
            <translation>相机仍在写入上一次升级的固件（%1%）。请保持相机通电直到其重启，然后再次升级。</translation>
        </message>
        <message>
            <source>Please select the upgrade file.</source>
            <translation>请选择升级文件。</translation>
        </message>
        <message>
            <source>Failed to create handle. Error code: 0x%1</source>
            <translation>创建句柄失败。错误码：0x%1</translation>
        </message>
        <message>
            <source>Failed to open handle. Error code: 0x%1</source>
            <translation>打开句柄失败。错误码：0x%1</translation>
        </message>
        <message>
            <source>Failed to load upgrade file. Error code: 0x%1</source>
            <translation>加载升级文件失败。错误码：0x%1</translation>
        </message>
        <message>
            <source>Failed to get upgrade progress.Error code: 0x%1</source>
            <translation>获取升级进度失败。错误码：0x%1</translation>
        </message>
        <message>
            <source>Upgrade cancelled. The camera may still be writing its firmware: leave it powered until it restarts.</source>
            <translation>升级已取消。相机可能仍在写入固件：在相机重启之前请勿断电。</translation>
        </message>
        <message>
            <source>Upgrade cancelled before it began. The camera keeps its firmware.</source>
            <translation>升级在开始前已取消。相机保留原有固件。</translation>
        </message>
        <message>
            <source>Upgrade stopped: the camera&apos;s progress stayed at %1% for %2 seconds.</source>
            <translation>升级已停止：相机的进度在 %1% 停留了 %2 秒。</translation>
        </message>
    </context>
</TS>
