<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>MainWidget</name>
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
            <source>Start IP Address: enter four numbers from 0 to 255, the first from 1 to 223 and not 127.</source>
            <translation>起始IP地址：请输入4个0到255之间的数字，第一个数字须在1到223之间且不为127。</translation>
        </message>
        <message>
            <source>Subnet Mask: the mask must be ones followed by zeros, such as 255.255.255.0.</source>
            <translation>子网掩码：掩码必须是连续的1后接连续的0，例如255.255.255.0。</translation>
        </message>
        <message>
            <source>Default Gateway: enter an address of the camera&apos;s subnet, or 0.0.0.0 for none.</source>
            <translation>默认网关：请输入相机所在子网中的地址，不使用网关时输入0.0.0.0。</translation>
        </message>
        <message>
            <source>Start IP Address: %1 is the address of the subnet itself or its broadcast address.</source>
            <translation>起始IP地址：%1 是子网本身的地址或其广播地址。</translation>
        </message>
        <message>
            <source>Default Gateway: %1 is not in the subnet of the start address.</source>
            <translation>默认网关：%1 不在起始地址所在的子网中。</translation>
        </message>
        <message>
            <source>Default Gateway: %1 is the address of the subnet itself or its broadcast address.</source>
            <translation>默认网关：%1 是子网本身的地址或其广播地址。</translation>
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
    </context>
    <context>
        <name>QSetIpAddrDlg</name>
        <message>
            <source>Modify IP Address</source>
            <translation>修改IP地址</translation>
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
            <source>&lt;p style='margin:10px; margin-left: 35px'&gt;If the camera IP is not static IP address,&lt;/p&gt;&lt;p style='margin:10px'&gt; the subnet mask and default gateway cannot&lt;/p&gt;&lt;p style='margin:10px'&gt;be modified.&lt;/p&gt;</source>
            <translation>&lt;p style='margin:10px; margin-left: 35px'&gt;相机IP不是静态IP地址时，&lt;/p&gt;&lt;p style='margin:10px'&gt;子网掩码和默认网关&lt;/p&gt;&lt;p style='margin:10px'&gt;不能修改。&lt;/p&gt;</translation>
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
            <source>Valid Range:</source>
            <translation>有效范围:</translation>
        </message>
        <message>
            <source>The IP address has been used by other devices.</source>
            <translation>该IP地址已被其他设备使用。</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>消息</translation>
        </message>
    </context>
</TS>
