<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QMainWidget</name>
    <message>
        <source>Driver Installation Tool</source>
        <translation>驱动安装工具</translation>
    </message>
    <message>
        <source>GigE Version</source>
        <translation>GigE版本</translation>
    </message>
    <message>
        <source>USB Version</source>
        <translation>USB版本</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation>卸载</translation>
    </message>
    <message>
        <source>Installed</source>
        <translation>已安装</translation>
    </message>
    <message>
        <source>Uninstalled</source>
        <translation>未安装</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Installing GigE Driver...</source>
        <translation>正在安装GigE驱动...</translation>
    </message>
    <message>
        <source>Uninstalling GigE Driver...</source>
        <translation>正在卸载GigE驱动...</translation>
    </message>
    <message>
        <source>Installing USB Driver...</source>
        <translation>正在安装USB驱动...</translation>
    </message>
    <message>
        <source>Uninstalling USB Driver...</source>
        <translation>正在卸载USB驱动...</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>present</source>
        <translation>存在</translation>
    </message>
    <message>
        <source>absent</source>
        <translation>不存在</translation>
    </message>
    <message>
        <source>GigE Vision filter driver: not available on this system. GigE Vision cameras stream through the kernel&apos;s own network stack, which Install sets up.</source>
        <translation>GigE Vision过滤驱动：本系统上不可用。GigE Vision相机通过内核自身的网络协议栈传输图像，“安装”会对其进行设置。</translation>
    </message>
    <message>
        <source>Socket receive buffer limit (net.core.rmem_max): %1 bytes, %2 needed.</source>
        <translation>套接字接收缓冲区上限（net.core.rmem_max）：%1 字节，需要 %2。</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Settings file %1: %2.</source>
        <translation>设置文件 %1：%2。</translation>
    </message>
    <message>
        <source>Packet-socket capability of %1: granted.</source>
        <translation>%1 的数据包套接字权限：已授予。</translation>
    </message>
    <message>
        <source>Packet-socket capability of %1: missing.</source>
        <translation>%1 的数据包套接字权限：缺少。</translation>
    </message>
    <message>
        <source>Packet-socket capability: the client %1 was not found.</source>
        <translation>数据包套接字权限：未找到客户端 %1。</translation>
    </message>
    <message>
        <source>Why 32 MiB: a 1 Gbit/s camera stream delivers up to 125 MB a second; 32 MiB of receive buffer hold about a quarter of a second of it, so no frame is lost while the client is busy.</source>
        <translation>为什么是32 MiB：1 Gbit/s的相机图像流每秒最多传输125 MB；32 MiB的接收缓冲区可容纳约四分之一秒的数据，因此客户端忙碌时不会丢帧。</translation>
    </message>
    <message>
        <source>Access for the user at the seat: given by the package&apos;s rule %1.</source>
        <translation>当前座席用户的访问权限：由软件包的规则 %1 提供。</translation>
    </message>
    <message>
        <source>Access for the user at the seat: given by Install&apos;s rule.</source>
        <translation>当前座席用户的访问权限：由安装写入的规则提供。</translation>
    </message>
    <message>
        <source>Access for the user at the seat: no rule gives it; Install adds one.</source>
        <translation>当前座席用户的访问权限：没有规则提供；安装会添加一条。</translation>
    </message>
    <message>
        <source>Install&apos;s rule (access for the plugdev group, USB memory limit) %1: %2.</source>
        <translation>安装写入的规则（plugdev组的访问权限、USB内存上限）%1：%2。</translation>
    </message>
    <message>
        <source>USB memory limit (usbfs_memory_mb): %1, %2 MB needed.</source>
        <translation>USB内存上限（usbfs_memory_mb）：%1，需要 %2 MB。</translation>
    </message>
    <message>
        <source>no limit</source>
        <translation>无上限</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Why 1000 MB: the usual 16 MB for all USB transfers is less than the frames a USB3 Vision stream keeps queued (one 20-megapixel frame alone is 20 MB).</source>
        <translation>为什么是1000 MB：通常所有USB传输共用的16 MB小于USB3 Vision图像流排队等待的帧（仅一帧2000万像素的图像就有20 MB）。</translation>
    </message>
    <message>
        <source>Not everything could be done:
%1</source>
        <translation>部分操作未能完成：
%1</translation>
    </message>
    <message>
        <source>The settings were written, but the system does not show all of them yet. They take effect at the next start at the latest.</source>
        <translation>设置已写入，但系统尚未全部体现。最迟在下次启动后生效。</translation>
    </message>
    <message>
        <source>Partly installed</source>
        <translation>部分安装</translation>
    </message>
    <message>
        <source>Installing and uninstalling change settings of the whole system and need administrator rights.</source>
        <translation>安装和卸载会更改整个系统的设置，需要管理员权限。</translation>
    </message>
</context>
</TS>
