<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>SysMainWindow</name>
    <message>
        <source>System Information</source>
        <translation>系统信息</translation>
    </message>
    <message>
        <source>CPU: </source>
        <translation>处理器: </translation>
    </message>
    <message>
        <source>CPU Core Number: </source>
        <translation>处理器核数: </translation>
    </message>
    <message>
        <source>Available Memory: </source>
        <translation>可用内存: </translation>
    </message>
    <message>
        <source>Endianess: </source>
        <translation>字节序: </translation>
    </message>
    <message>
        <source>Operating System: </source>
        <translation>操作系统: </translation>
    </message>
    <message>
        <source>Graphic Chipset: </source>
        <translation>显卡芯片: </translation>
    </message>
    <message>
        <source>Screen Resolution: </source>
        <translation>屏幕分辨率: </translation>
    </message>
    <message>
        <source>Save as Files</source>
        <translation>另存为文件</translation>
    </message>
    <message>
        <source>File (*.txt)</source>
        <translation>文件 (*.txt)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Failed to save the file.</source>
        <translation>保存文件失败。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>SysInfoGroup</name>
    <message>
        <source>Not Supported</source>
        <translation>不支持</translation>
    </message>
    <message>
        <source>Little Endian</source>
        <translation>小端序</translation>
    </message>
    <message>
        <source>Big Endian</source>
        <translation>大端序</translation>
    </message>
</context>
</TS>
