<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QMainWidget</name>
    <message>
        <source>NIC Configurator</source>
        <translation>网卡配置工具</translation>
    </message>
    <message>
        <source>NIC(s):</source>
        <translation>网卡:</translation>
    </message>
    <message>
        <source>No Ethernet network adapter was found. Connect one: it appears here.</source>
        <translation>未找到以太网网卡。连接网卡后，它会出现在这里。</translation>
    </message>
    <message>
        <source>This system or container has no Ethernet network adapter; virtual links are not listed.</source>
        <translation>此系统或容器中没有以太网网卡；虚拟链路不在列表中。</translation>
    </message>
    <message>
        <source>Jumbo Frame</source>
        <translation>巨型帧</translation>
    </message>
    <message>
        <source>Enables Jumbo Frame capability for TCP/IP
packets.In situations where large Frame
make up the majority of traffic and
additional latency can be tolerated,Jumbo
packets can reduce CPU usage and
improve wire efficiency.</source>
        <translation>为TCP/IP数据包启用巨型帧功能。
在大帧占据大部分流量且可以
容忍额外延迟的情况下，巨型帧
可以降低CPU占用并提高传输效率。</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Receive Buffers</source>
        <translation>接收缓冲区</translation>
    </message>
    <message>
        <source>Set the number of Received Buffers used
by the adapter when copying data to
memory.Increasing this value can enhance
receive performance,but also consumes
system memory.</source>
        <translation>设置网卡将数据复制到内存时
使用的接收缓冲区数量。增大此值
可以提高接收性能，但也会占用
系统内存。</translation>
    </message>
    <message>
        <source>Transmit Buffers</source>
        <translation>发送缓冲区</translation>
    </message>
    <message>
        <source>Set the number of Transmit Buffers used
by the adapter when copying data to
memory.Increasing this value can
enhance transmission performance,but
also consumes system memory.</source>
        <translation>设置网卡将数据复制到内存时
使用的发送缓冲区数量。增大此值
可以提高发送性能，但也会占用
系统内存。</translation>
    </message>
    <message>
        <source>NIC Properties</source>
        <translation>网卡属性</translation>
    </message>
    <message>
        <source>Check and edit NIC configuration.Some
options are set by the manufacture of the
NIC which are not available.</source>
        <translation>查看和编辑网卡配置。部分选项
由网卡厂商设定，不可修改。</translation>
    </message>
    <message>
        <source>Internet Protocol Properties</source>
        <translation>网络协议属性</translation>
    </message>
    <message>
        <source>Setting a valid IP is important to
have the NIC communicate with
the GigE camera. You can check
and edit it in Internet protocol
properties.</source>
        <translation>设置有效的IP地址是网卡与GigE
相机通信的前提。您可以在网络
协议属性中查看和编辑。</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>NicPropertiesDialog</name>
    <message>
        <source>Internet Protocol Properties</source>
        <translation>网络协议属性</translation>
    </message>
    <message>
        <source>NIC Properties</source>
        <translation>网卡属性</translation>
    </message>
    <message>
        <source>Adapter:</source>
        <translation>网卡:</translation>
    </message>
    <message>
        <source>The adapter is no longer present.</source>
        <translation>该网卡已不存在。</translation>
    </message>
    <message>
        <source>IP address:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>Subnet mask:</source>
        <translation>子网掩码:</translation>
    </message>
    <message>
        <source>Default gateway:</source>
        <translation>默认网关:</translation>
    </message>
    <message>
        <source>MTU:</source>
        <translation>MTU:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Device:</source>
        <translation>设备:</translation>
    </message>
    <message>
        <source>Interface:</source>
        <translation>接口:</translation>
    </message>
    <message>
        <source>Bus:</source>
        <translation>总线:</translation>
    </message>
    <message>
        <source>Instance ID:</source>
        <translation>实例ID:</translation>
    </message>
    <message>
        <source>Driver:</source>
        <translation>驱动:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>驱动版本:</translation>
    </message>
    <message>
        <source>MAC address:</source>
        <translation>MAC地址:</translation>
    </message>
    <message>
        <source>Link state:</source>
        <translation>连接状态:</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>全双工</translation>
    </message>
    <message>
        <source>Half</source>
        <translation>半双工</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation>速率:</translation>
    </message>
    <message>
        <source>Duplex:</source>
        <translation>双工:</translation>
    </message>
    <message>
        <source>This window only shows the adapter&apos;s settings. Change its address in the system&apos;s network settings, or give the camera an address in the adapter&apos;s subnet with the IP Configurator.</source>
        <translation>此窗口仅显示网卡的设置。请在系统的网络设置中更改网卡地址，或用IP配置工具为相机设置该网卡子网内的地址。</translation>
    </message>
</context>
</TS>
