<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>MainWidget</name>
        <message>
            <source>Config Status</source>
            <translation>配置状态</translation>
        </message>
        <message>
            <source>Device User ID</source>
            <translation>设备用户ID</translation>
        </message>
        <message>
            <source>Firmware Version</source>
            <translation>固件版本</translation>
        </message>
        <message>
            <source>IP Address</source>
            <translation>IP地址</translation>
        </message>
        <message>
            <source>IP Configuration</source>
            <translation>IP配置方式</translation>
        </message>
        <message>
            <source>MAC Address</source>
            <translation>MAC地址</translation>
        </message>
        <message>
            <source>Model Name</source>
            <translation>型号名称</translation>
        </message>
        <message>
            <source>Operation Status</source>
            <translation>操作状态</translation>
        </message>
        <message>
            <source>Serial Number</source>
            <translation>序列号</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>状态</translation>
        </message>
        <message>
            <source>Update Status</source>
            <translation>升级状态</translation>
        </message>
        <message>
            <source>In Use</source>
            <translation>使用中</translation>
        </message>
        <message>
            <source>Free</source>
            <translation>空闲</translation>
        </message>
        <message>
            <source>Unreachable</source>
            <translation>不可达</translation>
        </message>
        <message>
            <source>Prompt</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Operation failed. You can operate %1 devices at most.</source>
            <translation>操作失败。最多只能操作%1台设备。</translation>
        </message>
        <message>
            <source>Refresh</source>
            <translation>刷新</translation>
        </message>
        <message>
            <source>No GigE camera found. Check that the camera is powered and connected to this computer, then press Refresh (F5).</source>
            <translation>未找到GigE相机。请检查相机是否已通电并连接到本计算机，然后点击“刷新”(F5)。</translation>
        </message>
        <message>
            <source>No camera found. Check that the camera is powered and connected to this computer, then press Refresh (F5).</source>
            <translation>未找到相机。请检查相机是否已通电并连接到本计算机，然后点击“刷新”(F5)。</translation>
        </message>
    </context>
</TS>
