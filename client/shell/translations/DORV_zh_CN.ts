<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QAddCameraWidget</name>
    <message>
        <source>Check the validity of the IP address.</source>
        <translation>请检查IP地址的有效性。</translation>
    </message>
    <message>
        <source>Camera IP Address:</source>
        <translation>相机IP地址：</translation>
    </message>
    <message>
        <source>Add Remote Camera</source>
        <translation>添加远程相机</translation>
    </message>
</context>
<context>
    <name>QClassifiedFeaturesWidget</name>
    <message>
        <source>Image Display</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ROI/Bandwidth</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Triggering</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>High Dynamic Range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Lookup Table</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Embedded Information</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Camera Information</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Basic Features</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QDevListToolBar</name>
    <message>
        <source>Stop Recording</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Disconnect Camera</source>
        <translation>断开相机</translation>
    </message>
    <message>
        <source>Connect Camera</source>
        <translation>连接相机</translation>
    </message>
    <message>
        <source>Stop Acquisition</source>
        <translation>停止采集</translation>
    </message>
    <message>
        <source>Start Acquisition</source>
        <translation>开始采集</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Capture and Save</source>
        <translation>抓拍并保存</translation>
    </message>
</context>
<context>
    <name>QDevListWidget</name>
    <message>
        <source>Multicast Setting</source>
        <translation>组播设置</translation>
    </message>
    <message>
        <source>Add Remote Camera</source>
        <translation>添加远程相机</translation>
    </message>
    <message>
        <source>Copy Information</source>
        <translation>复制信息</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Start Acquisition</source>
        <translation>开始采集</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
    <message>
        <source>Stop Acquisition</source>
        <translation>停止采集</translation>
    </message>
    <message>
        <source>Failed to set multicast.</source>
        <translation>设置组播失败。</translation>
    </message>
    <message>
        <source>Failed to add the camera. Make sure the
 camera has been connected to the network..</source>
        <translation>添加相机失败。请确认
相机已连接到网络。</translation>
    </message>
    <message>
        <source>Failed to edit IP address. The device may be 
in use.</source>
        <translation>修改IP地址失败。设备可能
正在使用中。</translation>
    </message>
    <message>
        <source>Auto-Refresh</source>
        <translation>自动刷新</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
</context>
<context>
    <name>QEmbeddedWidget</name>
    <message>
        <source>Timestamp</source>
        <translation>时间戳</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation>曝光时间</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>White Balance</source>
        <translation>白平衡</translation>
    </message>
    <message>
        <source>Frame Number</source>
        <translation>帧号</translation>
    </message>
    <message>
        <source>Triggering Number</source>
        <translation>触发计数</translation>
    </message>
    <message>
        <source>Alarm Input/Output</source>
        <translation>报警输入/输出</translation>
    </message>
    <message>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Embedded Information</source>
        <translation>嵌入信息</translation>
    </message>
</context>
<context>
    <name>QEmbededdedImgInfoWidget</name>
    <message>
        <source>Timestamp</source>
        <translation>时间戳</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation>曝光时间</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>White Balance</source>
        <translation>白平衡</translation>
    </message>
    <message>
        <source>Frame Number</source>
        <translation>帧号</translation>
    </message>
    <message>
        <source>Triggering Number</source>
        <translation>触发计数</translation>
    </message>
    <message>
        <source>Alarm Input/Output</source>
        <translation>报警输入/输出</translation>
    </message>
    <message>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
</context>
<context>
    <name>QFeaturesWidget</name>
    <message>
        <source>Remove from Favorites</source>
        <translation>从收藏夹移除</translation>
    </message>
    <message>
        <source>User Level:</source>
        <translation>用户级别：</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Feature Description</source>
        <translation>属性描述</translation>
    </message>
    <message>
        <source>Add to Favorites</source>
        <translation>添加到收藏夹</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Remove All</source>
        <translation>全部移除</translation>
    </message>
    <message>
        <source>Feature</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Thread is running.</source>
        <translation>线程正在运行。</translation>
    </message>
    <message>
        <source>Load Features</source>
        <translation>加载属性</translation>
    </message>
    <message>
        <source>Feature Stream(*.yvt)</source>
        <translation>属性文件(*.yvt)</translation>
    </message>
    <message>
        <source>Loading Features...</source>
        <translation>正在加载属性...</translation>
    </message>
    <message>
        <source>Save Features</source>
        <translation>保存属性</translation>
    </message>
    <message>
        <source>Saving Features...</source>
        <translation>正在保存属性...</translation>
    </message>
    <message>
        <source>Save features succeed.</source>
        <translation>保存属性成功。</translation>
    </message>
    <message>
        <source>Failed to save features.</source>
        <translation>保存属性失败。</translation>
    </message>
    <message>
        <source>Loading features completed.</source>
        <translation>加载属性完成。</translation>
    </message>
    <message>
        <source>Failed to load features.</source>
        <translation>加载属性失败。</translation>
    </message>
    <message>
        <source>Node '%1':failed to save value '%2'. %3</source>
        <translation>节点“%1”：保存值“%2”失败。%3</translation>
    </message>
    <message>
        <source>The camera is about to reboot. Reconnect the
camera later.</source>
        <translation>相机即将重启。请稍后
重新连接相机。</translation>
    </message>
    <message>
        <source>Node '%1': Failed to execute Node. %2</source>
        <translation>节点“%1”：执行节点失败。%2</translation>
    </message>
    <message>
        <source>Recommended value: %1</source>
        <translation>推荐值：%1</translation>
    </message>
</context>
<context>
    <name>QForceIPWidget</name>
    <message>
        <source>Modify IP Address</source>
        <translation>修改IP地址</translation>
    </message>
    <message>
        <source>Modify IP address to make device reachable.</source>
        <translation>修改IP地址使设备可达。</translation>
    </message>
    <message>
        <source>IP address:</source>
        <translation>IP地址：</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子网掩码：</translation>
    </message>
    <message>
        <source>Default GateWay:</source>
        <translation>默认网关：</translation>
    </message>
    <message>
        <source>Check the validity of the IP address.</source>
        <translation>请检查IP地址的有效性。</translation>
    </message>
    <message>
        <source>The IP address is in use.</source>
        <translation>该IP地址已被使用。</translation>
    </message>
</context>
<context>
    <name>QFunction</name>
    <message>
        <source>Operation failed.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to request memory.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to start thread.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Null pointer returned.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to create the device handle.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to connect the camera.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to get the XML file.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to get the frame data.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to start acquisition.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to stop acquisition.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to get TL proxy.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to generate node mapping.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to display the image in the specified region of the selected window.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to get the color.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to get the device information.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to open XML file.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The acquisition is disabled.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The pixel format is not supported.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to save picture.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to create the handle of the stream media library.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The device is unreachable. Modify its IP address with IP configurator.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Please ensure that the device is connected to a proper USB 3.0 port.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No frame data.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Storage Disk is full.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Recording is not supported. The current frame rate is 0 fps.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to create the nodes of buffer</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Incorrect or invalid handle.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Function Not supported.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Image size is larger than Buffer size.Please change the resolution or buffer size.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Calling function error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Incorrect parameters.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to allocate resources.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Network error. Please modify the camera IP address with IP configurator to ensure the camera is reachable.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No image data.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Precondition error or the running environment has changed. Please ensure that the device is not in use.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Packet error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Version error. Please ensure the driver version and SDK version match well.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>No USB3 driver installed or the driver is invalid.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>IP address conflict. Check if there are cameras with a same IP address in the subnet.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: General error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: Invalid parameter.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: Parameter is out of range.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: Feature error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: Running environment error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: Logical error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: Access permission error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: Timeout.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GenIcam: Transforming error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Not supported.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Invalid address.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>The address is read only.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to get the permission. The device is in use.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to connect the camera. Network error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Unknown error.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Error Code : 0x</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QHDRWidget</name>
    <message>
        <source>HDR Image 1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>HDR Image 2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>HDR Image 3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>HDR Image 4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Enable</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Gain</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Shutter</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QImageDisplayWidget</name>
    <message>
        <source>Basic</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AOI</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Bayer</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Frame Rate (fps)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Exposure Time </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Gain (dB)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Gamma</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Brightness</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Hue</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Saturation</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>W.B(Red)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>W.B(Green)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>W.B(Blue)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Enable   </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>White Balance</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AOI Option</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AOI Usage Intensity</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AOI Usage White Balance</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AOI Width</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AOI Height</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AOI Offset X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>AOI Offset Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Interpolation Method</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Nearest Neighbor</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> Bilinear</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Optimal</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to set the feature.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QInfoShowWidget</name>
    <message>
        <source>Serial Number</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Vendor</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Resolution</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Firmware Version</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Device User ID</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>MAC Address</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>IP Address</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Default Gateway</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Static IP</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>DHCP</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>LLA</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Basic Information</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Network Information</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>IP Assigment</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Copy to Clipboard</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Enabled</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Disabled</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QIntegerParamSetCtrl</name>
    <message>
        <source>Range:%1 to %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QLUTDrawWidget</name>
    <message>
        <source>Input</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Output</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QLUTWidget</name>
    <message>
        <source>Enable</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Option</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Camera Operation</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Line Style</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>File Operation</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Load from Camera</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Apply to Camera</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Import from File</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Export to File</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Fold Line</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Smooth Line</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Free Line</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Loading from camera completed.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Applied to camera successfully.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Open txt File</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>txt Files (*.txt)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Failed to import file. Incorrect file format.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Importing from file completed.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Save as txt File</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>txt File (*.txt)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Exporting to file completed.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QMulitcastSettingDlg</name>
    <message>
        <source>Controller and Data Receiver</source>
        <translation>控制者和数据接收者</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>控制者</translation>
    </message>
    <message>
        <source>Data receiver</source>
        <translation>数据接收者</translation>
    </message>
    <message>
        <source>Role:</source>
        <translation>角色：</translation>
    </message>
    <message>
        <source>Enable:</source>
        <translation>启用：</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP地址：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>Multicast Setting</source>
        <translation>组播设置</translation>
    </message>
    <message>
        <source>Check the validity of the IP address.</source>
        <translation>请检查IP地址的有效性。</translation>
    </message>
    <message>
        <source>The multicast port must lie within 0 to 65535.</source>
        <translation>组播端口必须在0到65535之间。</translation>
    </message>
</context>
<context>
    <name>QPrevStatusBar</name>
    <message>
        <source>Line Rate: --Hz</source>
        <translation>行频：--Hz</translation>
    </message>
    <message>
        <source>Acquisition Rate: --fps</source>
        <translation>采集帧率：--fps</translation>
    </message>
    <message>
        <source>Image Number: --</source>
        <translation>图像数：--</translation>
    </message>
    <message>
        <source>BW: --</source>
        <translation>带宽：--</translation>
    </message>
    <message>
        <source>Resolution: --x--</source>
        <translation>分辨率：--x--</translation>
    </message>
    <message>
        <source>Errors: --</source>
        <translation>错误：--</translation>
    </message>
    <message>
        <source>Lost Packet: --</source>
        <translation>丢包：--</translation>
    </message>
    <message>
        <source>Display Rate: --</source>
        <translation>显示帧率：--</translation>
    </message>
    <message>
        <source>Location: --,--</source>
        <translation>位置：--,--</translation>
    </message>
    <message>
        <source>Zoom: --%</source>
        <translation>缩放：--%</translation>
    </message>
    <message>
        <source>Temperature: --</source>
        <translation>温度：--</translation>
    </message>
    <message>
        <source>Image Number: %1</source>
        <translation>图像数：%1</translation>
    </message>
</context>
<context>
    <name>QPrevTitleBar</name>
    <message>
        <source>Recorded frames 0, Buffer usage 0%, Dropped frames 0</source>
        <translation>已录帧数 0，缓存使用 0%，丢弃帧数 0</translation>
    </message>
    <message>
        <source>Capturing...</source>
        <translation>正在抓拍...</translation>
    </message>
    <message>
        <source>Recorded frames %1, Buffer usage %2%, Dropped frames %3</source>
        <translation>已录帧数 %1，缓存使用 %2%，丢弃帧数 %3</translation>
    </message>
</context>
<context>
    <name>QPreviewWidget</name>
    <message>
        <source>Zoom: %1%</source>
        <translation>缩放：%1%</translation>
    </message>
    <message>
        <source>Please initialize the rendering library before setting the display region.</source>
        <translation>设置显示区域前请先初始化渲染库。</translation>
    </message>
    <message>
        <source>Setting display region failed.(HB_LastError: %1)</source>
        <translation>设置显示区域失败。(HB_LastError: %1)</translation>
    </message>
</context>
<context>
    <name>QROISettingWidget</name>
    <message>
        <source>Maximum Image Size:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Image Size Unit:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Image Offset Unit:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Pre color processing subsampling:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Post color processing subsampling:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Standard binning:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Bayer binning:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Columns:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Rows:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Image Size:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Estimated Bandwidth:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ROI Option</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ROI</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Pixel Format</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Range</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Width</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Height</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Maximize</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Binning</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Packet Size</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Packet Delay</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Image Information</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Bandwidth Information</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Recommended PacketSize Value: %1.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QRenderManager</name>
    <message>
        <source>Stop acquisition and change the rendering engine to GDI in View -&gt; Rendering Engine.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>D3D rendering engine initialization failed.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>GDI rendering engine initialization failed.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QRenderWidget</name>
    <message>
        <source>Zoom: --%</source>
        <translation>缩放：--%</translation>
    </message>
    <message>
        <source>Errors: %1</source>
        <translation>错误：%1</translation>
    </message>
    <message>
        <source>Packets Lost: %1</source>
        <translation>丢包：%1</translation>
    </message>
    <message>
        <source>Line Rate: </source>
        <translation>行频：</translation>
    </message>
    <message>
        <source>Acquisition Rate: </source>
        <translation>采集帧率：</translation>
    </message>
    <message>
        <source>fps</source>
        <translation>fps</translation>
    </message>
    <message>
        <source>BW: </source>
        <translation>带宽：</translation>
    </message>
    <message>
        <source>Mbps</source>
        <translation>Mbps</translation>
    </message>
    <message>
        <source>Display Rate: </source>
        <translation>显示帧率：</translation>
    </message>
    <message>
        <source>Temperature: </source>
        <translation>温度：</translation>
    </message>
    <message>
        <source>Location: %1, %2</source>
        <translation>位置：%1, %2</translation>
    </message>
    <message>
        <source>Location: --, --</source>
        <translation>位置：--, --</translation>
    </message>
</context>
<context>
    <name>QStatusItemSelectWidget</name>
    <message>
        <source>Line Rate</source>
        <translation>行频</translation>
    </message>
    <message>
        <source>Acquisition Rate</source>
        <translation>采集帧率</translation>
    </message>
    <message>
        <source>Image Number</source>
        <translation>图像数</translation>
    </message>
    <message>
        <source>Bandwidth</source>
        <translation>带宽</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Packets Lost</source>
        <translation>丢包</translation>
    </message>
    <message>
        <source>Display Rate</source>
        <translation>显示帧率</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>YUV</source>
        <translation>YUV</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
</context>
<context>
    <name>QTriggerWidget</name>
    <message>
        <source>Trigger Option</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Trigger Mode</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Trigger Source</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Trigger Activation</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Line Option</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Line Mode</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Trigger Delay</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Min. Trigger Delay:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Max. Trigger Delay:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Software Triggering</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Fixed Interval</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ms</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>QZelCentralWindow</name>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Features</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Embedded Information</source>
        <translation>嵌入信息</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Adjust</source>
        <translation>调整</translation>
    </message>
</context>
<context>
    <name>QZelMainWindow</name>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>30 fps</source>
        <translation>30 fps</translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation>60 fps</translation>
    </message>
    <message>
        <source>Disable Display</source>
        <translation>关闭显示</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>禁用</translation>
    </message>
    <message>
        <source>Nearest Filtering</source>
        <translation>最近邻滤波</translation>
    </message>
    <message>
        <source>Bilinear Filtering</source>
        <translation>双线性滤波</translation>
    </message>
    <message>
        <source>Anisotropic Filtering</source>
        <translation>各向异性滤波</translation>
    </message>
    <message>
        <source>Pyramid Filtering</source>
        <translation>金字塔滤波</translation>
    </message>
    <message>
        <source>Gaussian Filtering</source>
        <translation>高斯滤波</translation>
    </message>
    <message>
        <source>On</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>D3D</source>
        <translation>D3D</translation>
    </message>
    <message>
        <source>GDI</source>
        <translation>GDI</translation>
    </message>
    <message>
        <source>1-Division</source>
        <translation>1分屏</translation>
    </message>
    <message>
        <source>4-Division</source>
        <translation>4分屏</translation>
    </message>
    <message>
        <source>9-Division</source>
        <translation>9分屏</translation>
    </message>
    <message>
        <source>Basic Features</source>
        <translation>基本属性</translation>
    </message>
    <message>
        <source>Import Features</source>
        <translation>导入属性</translation>
    </message>
    <message>
        <source>Export Features</source>
        <translation>导出属性</translation>
    </message>
    <message>
        <source>File Access</source>
        <translation>文件访问</translation>
    </message>
    <message>
        <source>Event Monitor</source>
        <translation>事件监视</translation>
    </message>
    <message>
        <source>Save GenICam XML</source>
        <translation>保存GenICam XML</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>缓存</translation>
    </message>
    <message>
        <source>Packet Resend</source>
        <translation>重发包</translation>
    </message>
    <message>
        <source>IP Configurator</source>
        <translation>IP配置工具</translation>
    </message>
    <message>
        <source>Firmware Updater</source>
        <translation>固件升级工具</translation>
    </message>
    <message>
        <source>Import/Export Features</source>
        <translation>导入/导出属性</translation>
    </message>
    <message>
        <source>System Information</source>
        <translation>系统信息</translation>
    </message>
    <message>
        <source>GigE Vision Action Command</source>
        <translation>GigE Vision 动作命令</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Simplified Chinese</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>User Manual</source>
        <translation>用户手册</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Open Recent</source>
        <translation>最近打开</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>Display Mode</source>
        <translation>显示模式</translation>
    </message>
    <message>
        <source>Filtering Mode</source>
        <translation>滤波模式</translation>
    </message>
    <message>
        <source>Vertical Synchronization</source>
        <translation>垂直同步</translation>
    </message>
    <message>
        <source>Rendering Engine</source>
        <translation>渲染引擎</translation>
    </message>
    <message>
        <source>Window Division</source>
        <translation>窗口分屏</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Lang</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Searching for the camera in the same subnet with the computer...</source>
        <translation>正在搜索与计算机同一网段的相机...</translation>
    </message>
    <message>
        <source>The project file is already opened.</source>
        <translation>该工程文件已打开。</translation>
    </message>
    <message>
        <source>Invalid file or the file doesn't exist.</source>
        <translation>文件无效或文件不存在。</translation>
    </message>
    <message>
        <source>Failed to find the device that matches the project file.</source>
        <translation>未找到与工程文件匹配的设备。</translation>
    </message>
    <message>
        <source>Can't find the following matching device:</source>
        <translation>找不到以下匹配的设备：</translation>
    </message>
    <message>
        <source>Please check whether the device is connected or occupied.</source>
        <translation>请检查设备是否已连接或被占用。</translation>
    </message>
    <message>
        <source>Save the project file?</source>
        <translation>是否保存工程文件？</translation>
    </message>
    <message>
        <source>Ask</source>
        <translation>询问</translation>
    </message>
    <message>
        <source>Saving the project file.</source>
        <translation>保存工程文件</translation>
    </message>
    <message>
        <source>Saving the project file failed.</source>
        <translation>保存工程文件失败。</translation>
    </message>
    <message>
        <source>Saved.</source>
        <translation>已保存。</translation>
    </message>
    <message>
        <source>Select a project file.</source>
        <translation>选择工程文件</translation>
    </message>
    <message>
        <source>Please turn off Windows Firewall to ensure
that the client can work properly.</source>
        <translation>请关闭防火墙，
以确保客户端正常工作。</translation>
    </message>
    <message>
        <source>Exit the client?</source>
        <translation>是否退出客户端？</translation>
    </message>
</context>
<context>
    <name>QZelToolBar</name>
    <message>
        <source>Disconnect Camera</source>
        <translation>断开相机</translation>
    </message>
    <message>
        <source>Connect Camera</source>
        <translation>连接相机</translation>
    </message>
    <message>
        <source>Stop Acquisition</source>
        <translation>停止采集</translation>
    </message>
    <message>
        <source>Start Acquisition</source>
        <translation>开始采集</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>开始录像</translation>
    </message>
    <message>
        <source>Stop Capturing</source>
        <translation>停止抓拍</translation>
    </message>
    <message>
        <source>Capture and Save</source>
        <translation>抓拍并保存</translation>
    </message>
    <message>
        <source>Hide Cross Line</source>
        <translation>隐藏十字线</translation>
    </message>
    <message>
        <source>Show Cross Line</source>
        <translation>显示十字线</translation>
    </message>
    <message>
        <source>Hide Cross Line Configurator</source>
        <translation>隐藏十字线设置</translation>
    </message>
    <message>
        <source>Show Cross Line Configurator</source>
        <translation>显示十字线设置</translation>
    </message>
    <message>
        <source>Control Toolbar</source>
        <translation>控制工具栏</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>向左旋转</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>向右旋转</translation>
    </message>
    <message>
        <source>Start Batch Acquisition</source>
        <translation>批量开始采集</translation>
    </message>
    <message>
        <source>Stop Batch Acquisition</source>
        <translation>批量停止采集</translation>
    </message>
</context>
<context>
    <name>ZELCollectionWidget</name>
    <message>
        <source>Camera</source>
        <translation>相机</translation>
    </message>
    <message>
        <source>Acquisition Rate</source>
        <translation>采集帧率</translation>
    </message>
    <message>
        <source>Image Number</source>
        <translation>图像数</translation>
    </message>
    <message>
        <source>Bandwidth</source>
        <translation>带宽</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Errors</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Packets Lost</source>
        <translation>丢包</translation>
    </message>
    <message>
        <source>Display Rate</source>
        <translation>显示帧率</translation>
    </message>
</context>
<context>
    <name>ZELCrossHelperWidget</name>
    <message>
        <source>Width:</source>
        <translation>宽度：</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>高度：</translation>
    </message>
    <message>
        <source>X Offset:</source>
        <translation>X偏移：</translation>
    </message>
    <message>
        <source>Y Offset:</source>
        <translation>Y偏移：</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>颜色：</translation>
    </message>
    <message>
        <source>Thickness:</source>
        <translation>粗细：</translation>
    </message>
    <message>
        <source>The Color of Cross-Helper</source>
        <translation>十字线颜色</translation>
    </message>
</context>
<context>
    <name>ZELEventLogWidget</name>
    <message>
        <source>Event Monitor</source>
        <translation>事件监视</translation>
    </message>
    <message>
        <source>Event Type</source>
        <translation>事件类型</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>清除日志</translation>
    </message>
    <message>
        <source>Auto Save</source>
        <translation>自动保存</translation>
    </message>
    <message>
        <source>Save to</source>
        <translation>保存到</translation>
    </message>
    <message>
        <source>Messaging Channel Event</source>
        <translation>消息通道事件</translation>
    </message>
    <message>
        <source>Choose File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Clear the log?</source>
        <translation>是否清除日志？</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>ZELFileAccessThread</name>
    <message>
        <source>SDK Error:%1</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>
