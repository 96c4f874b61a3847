<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>MainWidget</name>
        <message>
            <source>The camera keeps at most 15 bytes of its name: 15 letters or digits, or 7 Chinese characters.</source>
            <translation>相机名称最多保存 15 个字节：15 个字母或数字，或 7 个汉字。</translation>
        </message>
        <message>
            <source>In use by another program: close the camera there, then press Refresh.</source>
            <translation>相机正被其他程序使用：请在该程序中关闭相机，然后点击“刷新”。</translation>
        </message>
        <message>
            <source>IP Configurator</source>
            <translation>IP配置工具</translation>
        </message>
        <message>
            <source>   Batch Modify IP</source>
            <translation>   批量修改IP</translation>
        </message>
        <message>
            <source>Static IP</source>
            <translation>静态IP</translation>
        </message>
        <message>
            <source>DHCP</source>
            <translation>DHCP</translation>
        </message>
        <message>
            <source>LLA</source>
            <translation>LLA</translation>
        </message>
        <message>
            <source>IP Address:</source>
            <translation>IP地址:</translation>
        </message>
        <message>
            <source>Subnet Mask:</source>
            <translation>子网掩码:</translation>
        </message>
        <message>
            <source>Default Gateway:</source>
            <translation>默认网关:</translation>
        </message>
        <message>
            <source>Device User ID:</source>
            <translation>设备用户ID:</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>保存</translation>
        </message>
        <message>
            <source>Saving...</source>
            <translation>正在保存...</translation>
        </message>
        <message>
            <source>Configuring...</source>
            <translation>正在配置...</translation>
        </message>
        <message>
            <source>The Reasons of Failure :</source>
            <translation>失败原因:</translation>
        </message>
        <message>
            <source>Model Name:</source>
            <translation>型号名称:</translation>
        </message>
        <message>
            <source>Serial Number:</source>
            <translation>序列号:</translation>
        </message>
        <message>
            <source>MAC Address:</source>
            <translation>MAC地址:</translation>
        </message>
        <message>
            <source>IP Configuration:</source>
            <translation>IP配置:</translation>
        </message>
        <message>
            <source>Whether %1 is already used by another device could not be checked: this computer does not let the IP Configurator ping it (ping needs the permission to send echo requests, and a route to the address).
Two devices with one address both lose their connection. Use %1 anyway?</source>
            <translation>无法检查 %1 是否已被其他设备使用：本计算机不允许IP配置工具对其执行ping（ping需要发送回显请求的权限，以及到该地址的路由）。
两台设备使用同一地址时，二者都会断开连接。仍要使用 %1 吗？</translation>
        </message>
        <message>
            <source>Prompt</source>
            <translation>提示</translation>
        </message>
    </context>
    <context>
        <name>QBatchSettingDlg</name>
        <message>
            <source>Batch Modify IP Address</source>
            <translation>批量修改IP地址</translation>
        </message>
        <message>
            <source>&lt;p style='margin:10px; margin-left: 35px'&gt;For batch modifying static IP,you only need&lt;/p&gt;&lt;p style='margin:10px'&gt;to configure the start IP address.The last decimal&lt;/p&gt;&lt;p style='margin:10px'&gt;of the next IP address will be plus 1, and so forth.&lt;/p&gt;&lt;p style='margin:10px;'&gt;Example:&lt;/p&gt;&lt;p style='margin:10px;margin-left: 35px'&gt;192.168.1.1, 192.168.1.2, 192.168.1.3...&lt;/p&gt;</source>
            <translation>&lt;p style='margin:10px; margin-left: 35px'&gt;批量修改静态IP时，只需配置起始IP地址，&lt;/p&gt;&lt;p style='margin:10px'&gt;下一个IP地址的最后一段将依次加1。&lt;/p&gt;&lt;p style='margin:10px;'&gt;例如：&lt;/p&gt;&lt;p style='margin:10px;margin-left: 35px'&gt;192.168.1.1, 192.168.1.2, 192.168.1.3...&lt;/p&gt;</translation>
        </message>
        <message>
            <source>Static IP</source>
            <translation>静态IP</translation>
        </message>
        <message>
            <source>DHCP</source>
            <translation>DHCP</translation>
        </message>
        <message>
            <source>LLA</source>
            <translation>LLA</translation>
        </message>
        <message>
            <source>Start IP Address:</source>
            <translation>起始IP地址:</translation>
        </message>
        <message>
            <source>Subnet Mask:</source>
            <translation>子网掩码:</translation>
        </message>
        <message>
            <source>Default Gateway:</source>
            <translation>默认网关:</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Prompt</source>
            <translation>提示</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Static IP</source>
            <translation>静态IP</translation>
        </message>
        <message>
            <source>DHCP</source>
            <translation>DHCP</translation>
        </message>
        <message>
            <source>LLA</source>
            <translation>LLA</translation>
        </message>
    </context>
    <context>
        <name>QSaveThread</name>
        <message>
            <source>Failed to change the Device User ID. Nothing was changed.</source>
            <translation>修改设备用户ID失败，未做任何修改。</translation>
        </message>
        <message>
            <source>The camera could not be opened (error code 0x%1). It may be in use or unreachable.</source>
            <translation>无法打开相机（错误码 0x%1），相机可能正被使用或不可达。</translation>
        </message>
        <message>
            <source>The camera has no Device User ID.</source>
            <translation>该相机没有设备用户ID。</translation>
        </message>
        <message>
            <source>The camera refused it: %1</source>
            <translation>相机拒绝了该值：%1</translation>
        </message>
        <message>
            <source>The camera&apos;s feature description could not be read (error code 0x%1).</source>
            <translation>无法读取相机的属性描述（错误码 0x%1）。</translation>
        </message>
        <message>
            <source>The camera&apos;s feature description is not valid: %1</source>
            <translation>相机的属性描述无效：%1</translation>
        </message>
        <message>
            <source>The camera&apos;s registers cannot be reached.</source>
            <translation>无法访问相机的寄存器。</translation>
        </message>
        <message>
            <source>There is not enough memory to read the camera&apos;s description.</source>
            <translation>内存不足，无法读取相机的描述。</translation>
        </message>
        <message>
            <source>Prompt</source>
            <translation>提示</translation>
        </message>
        <message>
            <source>Failed to change the IP configuration type.Error code: 0x%1</source>
            <translation>修改IP配置方式失败。错误码: 0x%1</translation>
        </message>
        <message>
            <source>The IP address has been used by other devices.</source>
            <translation>该IP地址已被其他设备使用。</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>错误</translation>
        </message>
        <message>
            <source>Failed to modify.Error code: 0x%1</source>
            <translation>修改失败。错误码: 0x%1</translation>
        </message>
        <message>
            <source>Failed to create handle.Error code: 0x%1</source>
            <translation>创建句柄失败。错误码: 0x%1</translation>
        </message>
        <message>
            <source>Failed to force Ip address.Invaild ip address.</source>
            <translation>强制设置IP地址失败。IP地址无效。</translation>
        </message>
        <message>
            <source>Modifying succeeded.</source>
            <translation>修改成功。</translation>
        </message>
        <message>
            <source>Not changed: whether its new address is free could not be checked.</source>
            <translation>未修改：无法检查新地址是否空闲。</translation>
        </message>
    </context>
    <context>
        <name>IpChecks</name>
        <message>
            <source>the camera cannot store %1 in its name; use other letters.</source>
            <translation>相机名称中无法保存 %1，请改用其他字符。</translation>
        </message>
        <message>
            <source>%1 is not in the subnet of the camera&apos;s address.</source>
            <translation>%1 不在相机地址所在的子网中。</translation>
        </message>
        <message>
            <source>%1 is the address of the subnet itself or its broadcast address.</source>
            <translation>%1 是子网本身的地址或其广播地址。</translation>
        </message>
        <message>
            <source>enter an address of the camera&apos;s subnet, or 0.0.0.0 for none.</source>
            <translation>请输入相机所在子网中的地址，不设网关则输入 0.0.0.0。</translation>
        </message>
        <message>
            <source>enter four numbers from 0 to 255, the first from 1 to 223 and not 127.</source>
            <translation>请输入四个 0 到 255 之间的数，第一个为 1 到 223 且不为 127。</translation>
        </message>
        <message>
            <source>the mask must be ones followed by zeros, such as 255.255.255.0.</source>
            <translation>掩码须由连续的 1 后接连续的 0 组成，例如 255.255.255.0。</translation>
        </message>
    </context>
</TS>
