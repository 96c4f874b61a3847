<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>MainWidget</name>
        <message>
            <source>Import/Export Features</source>
            <translation>导入/导出属性</translation>
        </message>
        <message>
            <source>Import</source>
            <translation>导入</translation>
        </message>
        <message>
            <source>Export</source>
            <translation>导出</translation>
        </message>
        <message>
            <source>Export Features</source>
            <translation>导出属性</translation>
        </message>
        <message>
            <source>Select Import File</source>
            <translation>选择导入文件</translation>
        </message>
        <message>
            <source>Import File(*.yvt)</source>
            <translation>导入文件(*.yvt)</translation>
        </message>
        <message>
            <source>Importing features...</source>
            <translation>正在导入属性...</translation>
        </message>
        <message>
            <source>Exporting features...</source>
            <translation>正在导出属性...</translation>
        </message>
        <message>
            <source>Start importing...</source>
            <translation>开始导入...</translation>
        </message>
        <message>
            <source>Start exporting...</source>
            <translation>开始导出...</translation>
        </message>
        <message>
            <source>The Reasons of Failure :</source>
            <translation>失败原因:</translation>
        </message>
        <message>
            <source>Imported.</source>
            <translation>已导入。</translation>
        </message>
        <message>
            <source>Exported.</source>
            <translation>已导出。</translation>
        </message>
        <message>
            <source>Importing process is over.</source>
            <translation>导入过程已结束。</translation>
        </message>
        <message>
            <source>Exporting process is over.</source>
            <translation>导出过程已结束。</translation>
        </message>
        <message>
            <source>%1 of %2 cameras failed: their rows say why.</source>
            <translation>%2 台相机中有 %1 台失败：原因见各自所在的行。</translation>
        </message>
    </context>
    <context>
        <name>QOperateThread</name>
        <message>
            <source>Failed to import features. The file holds no feature set.</source>
            <translation>导入属性失败。文件中没有属性集。</translation>
        </message>
        <message>
            <source>Failed to import features. The file sets no feature.</source>
            <translation>导入属性失败。文件没有设置任何属性。</translation>
        </message>
        <message>
            <source>entry %1</source>
            <translation>第 %1 项</translation>
        </message>
        <message>
            <source>no name</source>
            <translation>没有名称</translation>
        </message>
        <message>
            <source>no type</source>
            <translation>没有类型</translation>
        </message>
        <message>
            <source>no value</source>
            <translation>没有值</translation>
        </message>
        <message>
            <source>unknown type &quot;%1&quot;</source>
            <translation>未知类型“%1”</translation>
        </message>
        <message>
            <source>Failed to open handle.Error code: 0x%1</source>
            <translation>打开句柄失败。错误码: 0x%1</translation>
        </message>
        <message>
            <source>Failed to open device.Error code: 0x%1</source>
            <translation>打开设备失败。错误码: 0x%1</translation>
        </message>
        <message>
            <source>Failed to import features.Failed to open device.</source>
            <translation>导入属性失败。打开设备失败。</translation>
        </message>
        <message>
            <source>Failed to import features.Failed to open xml.</source>
            <translation>导入属性失败。打开XML失败。</translation>
        </message>
        <message>
            <source>Failed to import features.Failed to load xml.</source>
            <translation>导入属性失败。加载XML失败。</translation>
        </message>
        <message>
            <source>Failed to import features. Camera models mismatch.</source>
            <translation>导入属性失败。相机型号不匹配。</translation>
        </message>
        <message>
            <source>Failed to load feature.Error code: 0x%1</source>
            <translation>加载属性失败。错误码: 0x%1</translation>
        </message>
        <message>
            <source>Failed to save feature.Error code: 0x%1</source>
            <translation>保存属性失败。错误码: 0x%1</translation>
        </message>
        <message>
            <source>Failed to export features. The camera&apos;s feature description could not be read.</source>
            <translation>导出属性失败。无法读取相机的属性描述文件。</translation>
        </message>
        <message>
            <source>Failed to export features. Cannot write %1: %2</source>
            <translation>导出属性失败。无法写入 %1：%2</translation>
        </message>
        <message>
            <source>Failed to export features. The camera stopped answering (%1). Error code: 0x%2</source>
            <translation>导出属性失败。相机已停止响应（%1）。错误码：0x%2</translation>
        </message>
        <message>
            <source>not a number</source>
            <translation>不是数字</translation>
        </message>
        <message>
            <source>Failed to import %1 of %2 features: %3</source>
            <translation>%2 个属性中有 %1 个导入失败：%3</translation>
        </message>
    </context>
</TS>
