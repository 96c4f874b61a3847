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
        <source>File doesn't exist.</source>
        <translation>文件不存在。</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The driver program cannot be run on this system:
%1</source>
        <translation>该驱动程序无法在本系统上运行：
%1</translation>
    </message>
    <message>
        <source>Linux needs no GigE Vision filter driver. "Installed" means its device %1 is present.</source>
        <translation>Linux无需GigE Vision过滤驱动。“已安装”表示其设备%1存在。</translation>
    </message>
</context>
</TS>
