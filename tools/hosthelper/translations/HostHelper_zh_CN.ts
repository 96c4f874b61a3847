<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>HostProblems</name>
    <message>
        <source>&quot;%1 %2&quot; failed.</source>
        <translation>“%1 %2”执行失败。</translation>
    </message>
    <message>
        <source>%1 is not installed on this system.</source>
        <translation>本系统未安装 %1。</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>Cannot remove %1: %2</source>
        <translation>无法删除 %1：%2</translation>
    </message>
    <message>
        <source>The client %1 was not found.</source>
        <translation>未找到客户端 %1。</translation>
    </message>
    <message>
        <source>The packet-socket capability is not given to %1: users other than the administrator can change it or its folder. Install the suite&apos;s package, which puts it where only the administrator can write.</source>
        <translation>未授予 %1 数据包套接字权限：除管理员外的其他用户可以修改该程序或其所在文件夹。请安装本套件的软件包，它会将程序放在只有管理员可写的位置。</translation>
    </message>
    <message>
        <source>The packet-socket capability is not given to %1: its library %2 can be changed by users other than the administrator.</source>
        <translation>未授予 %1 数据包套接字权限：除管理员外的其他用户可以修改它的库 %2。</translation>
    </message>
    <message>
        <source>The packet-socket capability is not given to %1: its libraries could not be listed.</source>
        <translation>未授予 %1 数据包套接字权限：无法列出它使用的库。</translation>
    </message>
    <message>
        <source>This step needs administrator rights.</source>
        <translation>此步骤需要管理员权限。</translation>
    </message>
    <message>
        <source>%1 is not a network adapter of this computer.</source>
        <translation>%1 不是本机的网卡。</translation>
    </message>
    <message>
        <source>%1 was not changed: the helper may not change network adapters here. It runs without network administration (the NET_ADMIN capability), as in a container that is not given it.</source>
        <translation>%1 未更改：助手在此处无权更改网卡。它没有网络管理权限（NET_ADMIN 能力），例如在未被授予该能力的容器中运行。</translation>
    </message>
    <message>
        <source>%1 is a virtual link, not a network adapter: jumbo frames and buffers are set on the network adapter the camera is connected to.</source>
        <translation>%1 是虚拟链路，不是网卡：巨帧和缓冲区须在相机所连接的网卡上设置。</translation>
    </message>
    <message>
        <source>%1 is a virtual link (%2), not a network adapter: jumbo frames and buffers are set on the network adapter the camera is connected to.</source>
        <translation>%1 是虚拟链路（%2），不是网卡：巨帧和缓冲区须在相机所连接的网卡上设置。</translation>
    </message>
    <message>
        <source>%1 cannot be %2.</source>
        <translation>%1 不能为 %2。</translation>
    </message>
    <message>
        <source>The adapter %1 refused the change: %2</source>
        <translation>网卡 %1 拒绝了更改：%2</translation>
    </message>
    <message>
        <source>The change to %1 lasts until the computer restarts: NetworkManager does not manage this adapter, so set it in the adapter&apos;s network configuration to keep it.</source>
        <translation>对 %1 的更改在计算机重启前有效：NetworkManager 不管理此网卡，如需保留，请在该网卡的网络配置中设置。</translation>
    </message>
    <message>
        <source>The change to %1 is also kept in its NetworkManager connection, so it lasts.</source>
        <translation>对 %1 的更改也已保存到它的 NetworkManager 连接中，因此会一直有效。</translation>
    </message>
</context>
<context>
    <name>PrivilegedStep</name>
    <message>
        <source>This step changes settings of the whole system. Only the installed suite asks for administrator rights, and this copy of the program is not installed (or can be changed by users other than the administrator). Install the suite&apos;s package, or run the installed helper as administrator:
%1</source>
        <translation>此步骤会更改整个系统的设置。只有已安装的套件才会请求管理员权限，而本程序副本未安装（或可被管理员以外的用户修改）。请安装本套件的软件包，或以管理员身份运行已安装的辅助程序：
%1</translation>
    </message>
    <message>
        <source>This step changes settings of the whole system, and pkexec, which asks for administrator rights, is not installed. Run as administrator:
%1</source>
        <translation>此步骤会更改整个系统的设置，而用于请求管理员权限的 pkexec 未安装。请以管理员身份运行：
%1</translation>
    </message>
    <message>
        <source>Administrator rights were not granted, so nothing was changed.</source>
        <translation>未获得管理员权限，因此未做任何更改。</translation>
    </message>
    <message>
        <source>If no password was asked for (no authentication agent runs in this session), run as administrator:
%1</source>
        <translation>如果没有询问密码（此会话中没有运行身份验证代理），请以管理员身份运行：
%1</translation>
    </message>
    <message>
        <source>The administrator step could not be run.
%1</source>
        <translation>无法运行管理员步骤。
%1</translation>
    </message>
</context>
</TS>
