<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>JUXCustomLineEdit</name>
    <message>
        <source>Range: %1 to %2</source>
        <translation>范围：%1 至 %2</translation>
    </message>
    <message>
        <source>Length Limit: %1</source>
        <translation>长度限制：%1</translation>
    </message>
</context>
<context>
    <name>QAboutDlg</name>
    <message>
        <source>Name:</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>版本：</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
</context>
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
    <name>QBufferCfg</name>
    <message>
        <source>Buffers for Getting Stream</source>
        <translation>取流缓存</translation>
    </message>
    <message>
        <source>Buffers</source>
        <translation>缓存数</translation>
    </message>
    <message>
        <source>Increasing the buffer count can make streaming 
more tolerant to missing frame, but at the 
expense of using more memory and increasing 
latency.</source>
        <translation>增加缓存数可以使取流
更能容忍丢帧，但会
占用更多内存并增加
延时。</translation>
    </message>
    <message>
        <source>Buffers for Capture and Recording</source>
        <translation>抓拍和录像缓存</translation>
    </message>
    <message>
        <source>Increasing the buffers can avoid dropping frame 
under high frame rate and get all the images 
during capture and recording, which may cost 
more memory.</source>
        <translation>增加缓存可以避免高帧率下
丢帧，并在抓拍和录像时
获取全部图像，但可能占用
更多内存。</translation>
    </message>
</context>
<context>
    <name>QCameraBasicTask</name>
    <message>
        <source>The GenICam XML of the camera was refused: %1.</source>
        <translation>相机的GenICam XML被拒绝：%1。</translation>
    </message>
</context>
<context>
    <name>QClassifiedFeaturesWidget</name>
    <message>
        <source>Image Display</source>
        <translation>图像显示</translation>
    </message>
    <message>
        <source>ROI/Bandwidth</source>
        <translation>ROI/带宽</translation>
    </message>
    <message>
        <source>Triggering</source>
        <translation>触发</translation>
    </message>
    <message>
        <source>High Dynamic Range</source>
        <translation>高动态范围</translation>
    </message>
    <message>
        <source>Lookup Table</source>
        <translation>查找表</translation>
    </message>
    <message>
        <source>Embedded Information</source>
        <translation>嵌入信息</translation>
    </message>
    <message>
        <source>Camera Information</source>
        <translation>相机信息</translation>
    </message>
    <message>
        <source>Basic Features</source>
        <translation>基本属性</translation>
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
        <source>Model: </source>
        <translation>型号：</translation>
    </message>
    <message>
        <source>Serial Number: </source>
        <translation>序列号：</translation>
    </message>
    <message>
        <source>Mac Address: </source>
        <translation>MAC地址：</translation>
    </message>
    <message>
        <source>IP Address: </source>
        <translation>IP地址：</translation>
    </message>
    <message>
        <source>Subnet Mask: </source>
        <translation>子网掩码：</translation>
    </message>
    <message>
        <source>Gateway: </source>
        <translation>网关：</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>版本：</translation>
    </message>
    <message>
        <source>NetWork Ip Address: </source>
        <translation>网卡IP地址：</translation>
    </message>
    <message>
        <source>NetWork Subnet Mask: </source>
        <translation>网卡子网掩码：</translation>
    </message>
    <message>
        <source>GUID: </source>
        <translation>GUID：</translation>
    </message>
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
        <translation>添加相机失败。请确认相机已连接到网络。</translation>
    </message>
    <message>
        <source>Failed to edit IP address. The device may be 
in use.</source>
        <translation>修改IP地址失败。设备可能正在使用中。</translation>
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
        <source>Stop acquisition to change the embedded information.</source>
        <translation>停止采集后才能更改嵌入信息。</translation>
    </message>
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
        <source>OffsetX: %1 OffsetY: %2  Width: %3 Height: %4</source>
        <translation>偏移X: %1 偏移Y: %2  宽度: %3 高度: %4</translation>
    </message>
    <message>
        <source>Input: %1  Output: %2</source>
        <translation>输入: %1  输出: %2</translation>
    </message>
    <message>
        <source>Second_count: %1  Cycle_count: %2  Cycle_offset: %3</source>
        <translation>秒计数: %1  周期计数: %2  周期偏移: %3</translation>
    </message>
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
        <source>Open a camera to see the information it embeds in each frame.</source>
        <translation>打开相机即可查看它在每帧图像中嵌入的信息。</translation>
    </message>
    <message>
        <source>The camera embeds this information only while Chunk Mode Active is on (Chunk Data Control in the Features panel).</source>
        <translation>仅当 Chunk Mode Active 打开时（属性面板中的 Chunk Data Control），相机才在图像中嵌入这些信息。</translation>
    </message>
    <message>
        <source>The camera embeds none of this information in its frames.</source>
        <translation>该相机不在图像中嵌入这些信息。</translation>
    </message>
</context>
<context>
    <name>QFeaturesWidget</name>
    <message>
        <source>Failed to set the feature value.</source>
        <translation>设置属性值失败。</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>无法读取该文件。</translation>
    </message>
    <message>
        <source>The file is larger than %1 MB.</source>
        <translation>文件大于 %1 MB。</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>文件为空。</translation>
    </message>
    <message>
        <source>The file is damaged at line %1: %2</source>
        <translation>文件第 %1 行已损坏：%2</translation>
    </message>
    <message>
        <source>The file holds no features.</source>
        <translation>文件中没有属性。</translation>
    </message>
    <message>
        <source>The file is for the camera model &quot;%1&quot;; this camera is a &quot;%2&quot;.</source>
        <translation>该文件适用于相机型号“%1”，当前相机型号为“%2”。</translation>
    </message>
    <message>
        <source>The camera is no longer connected.</source>
        <translation>相机已断开连接。</translation>
    </message>
    <message>
        <source>The camera did not take &quot;%1&quot;: %2 %3</source>
        <translation>相机未接受属性“%1”：%2 %3</translation>
    </message>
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
        <source>Node &apos;%1&apos;:failed to save value &apos;%2&apos;. %3</source>
        <translation>节点“%1”：保存值“%2”失败。%3</translation>
    </message>
    <message>
        <source>The camera is about to reboot. Reconnect the
camera later.</source>
        <translation>相机即将重启。请稍后重新连接相机。</translation>
    </message>
    <message>
        <source>Node &apos;%1&apos;: Failed to execute Node. %2</source>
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
        <translation>操作失败。</translation>
    </message>
    <message>
        <source>Failed to request memory.</source>
        <translation>申请内存失败。</translation>
    </message>
    <message>
        <source>Failed to start thread.</source>
        <translation>启动线程失败。</translation>
    </message>
    <message>
        <source>Null pointer returned.</source>
        <translation>返回空指针。</translation>
    </message>
    <message>
        <source>Failed to create the device handle.</source>
        <translation>创建设备句柄失败。</translation>
    </message>
    <message>
        <source>Failed to connect the camera.</source>
        <translation>连接相机失败。</translation>
    </message>
    <message>
        <source>Failed to get the XML file.</source>
        <translation>获取XML文件失败。</translation>
    </message>
    <message>
        <source>Failed to get the frame data.</source>
        <translation>获取帧数据失败。</translation>
    </message>
    <message>
        <source>Failed to start acquisition.</source>
        <translation>开始采集失败。</translation>
    </message>
    <message>
        <source>Failed to stop acquisition.</source>
        <translation>停止采集失败。</translation>
    </message>
    <message>
        <source>Failed to get TL proxy.</source>
        <translation>获取TL代理失败。</translation>
    </message>
    <message>
        <source>Failed to generate node mapping.</source>
        <translation>生成节点映射失败。</translation>
    </message>
    <message>
        <source>Failed to display the image in the specified region of the selected window.</source>
        <translation>在所选窗口的指定区域显示图像失败。</translation>
    </message>
    <message>
        <source>Failed to get the color.</source>
        <translation>获取颜色失败。</translation>
    </message>
    <message>
        <source>Failed to get the device information.</source>
        <translation>获取设备信息失败。</translation>
    </message>
    <message>
        <source>Failed to open XML file.</source>
        <translation>打开XML文件失败。</translation>
    </message>
    <message>
        <source>The acquisition is disabled.</source>
        <translation>采集已被禁用。</translation>
    </message>
    <message>
        <source>The pixel format is not supported.</source>
        <translation>不支持该像素格式。</translation>
    </message>
    <message>
        <source>Failed to save picture.</source>
        <translation>保存图片失败。</translation>
    </message>
    <message>
        <source>Failed to create the handle of the stream media library.</source>
        <translation>创建流媒体库句柄失败。</translation>
    </message>
    <message>
        <source>The device is unreachable. Modify its IP address with IP configurator.</source>
        <translation>设备不可达。请使用IP配置工具修改其IP地址。</translation>
    </message>
    <message>
        <source>Please ensure that the device is connected to a proper USB 3.0 port.</source>
        <translation>请确认设备已连接到合适的USB 3.0接口。</translation>
    </message>
    <message>
        <source>No frame data.</source>
        <translation>没有帧数据。</translation>
    </message>
    <message>
        <source>Storage Disk is full.</source>
        <translation>存储磁盘已满。</translation>
    </message>
    <message>
        <source>Recording is not supported. The current frame rate is 0 fps.</source>
        <translation>不支持录像。当前帧率为0 fps。</translation>
    </message>
    <message>
        <source>Failed to create the nodes of buffer</source>
        <translation>创建缓存节点失败</translation>
    </message>
    <message>
        <source>Incorrect or invalid handle.</source>
        <translation>句柄错误或无效。</translation>
    </message>
    <message>
        <source>Function Not supported.</source>
        <translation>不支持该功能。</translation>
    </message>
    <message>
        <source>Image size is larger than Buffer size.Please change the resolution or buffer size.</source>
        <translation>图像大小超过缓存大小。请修改分辨率或缓存大小。</translation>
    </message>
    <message>
        <source>Calling function error.</source>
        <translation>函数调用错误。</translation>
    </message>
    <message>
        <source>Incorrect parameters.</source>
        <translation>参数错误。</translation>
    </message>
    <message>
        <source>Failed to allocate resources.</source>
        <translation>分配资源失败。</translation>
    </message>
    <message>
        <source>Network error. Please modify the camera IP address with IP configurator to ensure the camera is reachable.</source>
        <translation>网络错误。请使用IP配置工具修改相机IP地址，确保相机可达。</translation>
    </message>
    <message>
        <source>No image data.</source>
        <translation>没有图像数据。</translation>
    </message>
    <message>
        <source>Precondition error or the running environment has changed. Please ensure that the device is not in use.</source>
        <translation>前置条件错误或运行环境已改变。请确认设备未被占用。</translation>
    </message>
    <message>
        <source>Packet error.</source>
        <translation>数据包错误。</translation>
    </message>
    <message>
        <source>Version error. Please ensure the driver version and SDK version match well.</source>
        <translation>版本错误。请确认驱动版本与SDK版本匹配。</translation>
    </message>
    <message>
        <source>No USB3 driver installed or the driver is invalid.</source>
        <translation>未安装USB3驱动或驱动无效。</translation>
    </message>
    <message>
        <source>IP address conflict. Check if there are cameras with a same IP address in the subnet.</source>
        <translation>IP地址冲突。请检查子网中是否有相同IP地址的相机。</translation>
    </message>
    <message>
        <source>GenIcam: General error.</source>
        <translation>GenIcam：通用错误。</translation>
    </message>
    <message>
        <source>GenIcam: Invalid parameter.</source>
        <translation>GenIcam：参数无效。</translation>
    </message>
    <message>
        <source>GenIcam: Parameter is out of range.</source>
        <translation>GenIcam：参数超出范围。</translation>
    </message>
    <message>
        <source>GenIcam: Feature error.</source>
        <translation>GenIcam：属性错误。</translation>
    </message>
    <message>
        <source>GenIcam: Running environment error.</source>
        <translation>GenIcam：运行环境错误。</translation>
    </message>
    <message>
        <source>GenIcam: Logical error.</source>
        <translation>GenIcam：逻辑错误。</translation>
    </message>
    <message>
        <source>GenIcam: Access permission error.</source>
        <translation>GenIcam：访问权限错误。</translation>
    </message>
    <message>
        <source>GenIcam: Timeout.</source>
        <translation>GenIcam：超时。</translation>
    </message>
    <message>
        <source>GenIcam: Transforming error.</source>
        <translation>GenIcam：转换错误。</translation>
    </message>
    <message>
        <source>Not supported.</source>
        <translation>不支持。</translation>
    </message>
    <message>
        <source>Invalid address.</source>
        <translation>地址无效。</translation>
    </message>
    <message>
        <source>The address is read only.</source>
        <translation>该地址只读。</translation>
    </message>
    <message>
        <source>Failed to get the permission. The device is in use.</source>
        <translation>获取权限失败。设备正在使用中。</translation>
    </message>
    <message>
        <source>Failed to connect the camera. Network error.</source>
        <translation>连接相机失败。网络错误。</translation>
    </message>
    <message>
        <source>Unknown error.</source>
        <translation>未知错误。</translation>
    </message>
    <message>
        <source>Error Code : 0x</source>
        <translation>错误码 : 0x</translation>
    </message>
</context>
<context>
    <name>QGeneralCfgWidget</name>
    <message>
        <source>User Level</source>
        <translation>用户级别</translation>
    </message>
    <message>
        <source>Beginner</source>
        <translation>初级</translation>
    </message>
    <message>
        <source>Expert</source>
        <translation>专家</translation>
    </message>
    <message>
        <source>Guru</source>
        <translation>大师</translation>
    </message>
    <message>
        <source>Application Options</source>
        <translation>应用程序选项</translation>
    </message>
    <message>
        <source>Camera List Auto-Refresh</source>
        <translation>相机列表自动刷新</translation>
    </message>
</context>
<context>
    <name>QHDRWidget</name>
    <message>
        <source>HDR Image 1</source>
        <translation>HDR图像1</translation>
    </message>
    <message>
        <source>HDR Image 2</source>
        <translation>HDR图像2</translation>
    </message>
    <message>
        <source>HDR Image 3</source>
        <translation>HDR图像3</translation>
    </message>
    <message>
        <source>HDR Image 4</source>
        <translation>HDR图像4</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>Shutter</source>
        <translation>快门</translation>
    </message>
    <message>
        <source>This camera has no high dynamic range (HDR) mode.</source>
        <translation>此相机没有高动态范围（HDR）模式。</translation>
    </message>
</context>
<context>
    <name>QImageDisplayWidget</name>
    <message>
        <source>Basic</source>
        <translation>基本</translation>
    </message>
    <message>
        <source>AOI</source>
        <translation>AOI</translation>
    </message>
    <message>
        <source>Bayer</source>
        <translation>Bayer</translation>
    </message>
    <message>
        <source>Frame Rate (fps)</source>
        <translation>帧率 (fps)</translation>
    </message>
    <message>
        <source>Exposure Time </source>
        <translation>曝光时间 </translation>
    </message>
    <message>
        <source>Gain (dB)</source>
        <translation>增益 (dB)</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>伽马</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>锐度</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色调</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>W.B(Red)</source>
        <translation>白平衡(红)</translation>
    </message>
    <message>
        <source>W.B(Green)</source>
        <translation>白平衡(绿)</translation>
    </message>
    <message>
        <source>W.B(Blue)</source>
        <translation>白平衡(蓝)</translation>
    </message>
    <message>
        <source>Enable   </source>
        <translation>启用   </translation>
    </message>
    <message>
        <source>White Balance</source>
        <translation>白平衡</translation>
    </message>
    <message>
        <source>AOI Option</source>
        <translation>AOI选项</translation>
    </message>
    <message>
        <source>AOI Usage Intensity</source>
        <translation>AOI用于亮度</translation>
    </message>
    <message>
        <source>AOI Usage White Balance</source>
        <translation>AOI用于白平衡</translation>
    </message>
    <message>
        <source>AOI Width</source>
        <translation>AOI宽度</translation>
    </message>
    <message>
        <source>AOI Height</source>
        <translation>AOI高度</translation>
    </message>
    <message>
        <source>AOI Offset X</source>
        <translation>AOI X偏移</translation>
    </message>
    <message>
        <source>AOI Offset Y</source>
        <translation>AOI Y偏移</translation>
    </message>
    <message>
        <source>Interpolation Method</source>
        <translation>插值方法</translation>
    </message>
    <message>
        <source>Nearest Neighbor</source>
        <translation>最近邻</translation>
    </message>
    <message>
        <source> Bilinear</source>
        <translation> 双线性</translation>
    </message>
    <message>
        <source>Optimal</source>
        <translation>最优</translation>
    </message>
    <message>
        <source>Failed to set the feature.</source>
        <translation>设置属性失败。</translation>
    </message>
</context>
<context>
    <name>QInfoShowWidget</name>
    <message>
        <source>Serial Number</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Vendor</source>
        <translation>厂商</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>固件版本</translation>
    </message>
    <message>
        <source>Device User ID</source>
        <translation>设备用户ID</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC地址</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Default Gateway</source>
        <translation>默认网关</translation>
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
        <source>Basic Information</source>
        <translation>基本信息</translation>
    </message>
    <message>
        <source>Network Information</source>
        <translation>网络信息</translation>
    </message>
    <message>
        <source>IP Assigment</source>
        <translation>IP分配方式</translation>
    </message>
    <message>
        <source>Copy to Clipboard</source>
        <translation>复制到剪贴板</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>已启用</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>已禁用</translation>
    </message>
</context>
<context>
    <name>QIntegerParamSetCtrl</name>
    <message>
        <source>Range:%1 to %2</source>
        <translation>范围：%1 至 %2</translation>
    </message>
</context>
<context>
    <name>QLUTDrawWidget</name>
    <message>
        <source>Input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
</context>
<context>
    <name>QLUTWidget</name>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>Camera Operation</source>
        <translation>相机操作</translation>
    </message>
    <message>
        <source>Line Style</source>
        <translation>线型</translation>
    </message>
    <message>
        <source>File Operation</source>
        <translation>文件操作</translation>
    </message>
    <message>
        <source>Load from Camera</source>
        <translation>从相机加载</translation>
    </message>
    <message>
        <source>Apply to Camera</source>
        <translation>应用到相机</translation>
    </message>
    <message>
        <source>Import from File</source>
        <translation>从文件导入</translation>
    </message>
    <message>
        <source>Export to File</source>
        <translation>导出到文件</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Fold Line</source>
        <translation>折线</translation>
    </message>
    <message>
        <source>Smooth Line</source>
        <translation>平滑曲线</translation>
    </message>
    <message>
        <source>Free Line</source>
        <translation>自由曲线</translation>
    </message>
    <message>
        <source>Loading from camera completed.</source>
        <translation>从相机加载完成。</translation>
    </message>
    <message>
        <source>Applied to camera successfully.</source>
        <translation>已成功应用到相机。</translation>
    </message>
    <message>
        <source>Open txt File</source>
        <translation>打开txt文件</translation>
    </message>
    <message>
        <source>txt Files (*.txt)</source>
        <translation>txt文件 (*.txt)</translation>
    </message>
    <message>
        <source>Failed to import file. Incorrect file format.</source>
        <translation>导入文件失败。文件格式不正确。</translation>
    </message>
    <message>
        <source>Importing from file completed.</source>
        <translation>从文件导入完成。</translation>
    </message>
    <message>
        <source>Save as txt File</source>
        <translation>另存为txt文件</translation>
    </message>
    <message>
        <source>txt File (*.txt)</source>
        <translation>txt文件 (*.txt)</translation>
    </message>
    <message>
        <source>Exporting to file completed.</source>
        <translation>导出到文件完成。</translation>
    </message>
    <message>
        <source>Failed to apply the curve to the camera.</source>
        <translation>曲线应用到相机失败。</translation>
    </message>
</context>
<context>
    <name>QMessageLogMngWidget</name>
    <message>
        <source>Sort by</source>
        <translation>排序方式</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>级别</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>严重</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Level: </source>
        <translation>级别：</translation>
    </message>
    <message>
        <source>Source: </source>
        <translation>来源：</translation>
    </message>
    <message>
        <source>Time: </source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>Message: </source>
        <translation>消息：</translation>
    </message>
</context>
<context>
    <name>QMessageLogWidget</name>
    <message>
        <source>Message</source>
        <translation>消息</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>严重</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Level: </source>
        <translation>级别：</translation>
    </message>
    <message>
        <source>Source: </source>
        <translation>来源：</translation>
    </message>
    <message>
        <source>Time: </source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>Message: </source>
        <translation>消息：</translation>
    </message>
    <message>
        <source>Level:</source>
        <translation>级别：</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>来源：</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>Message:</source>
        <translation>消息：</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Copy All</source>
        <translation>全部复制</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>清除日志</translation>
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
    <name>QNetworkCfg</name>
    <message>
        <source>Packet Size: -- B</source>
        <translation>包大小：-- B</translation>
    </message>
    <message>
        <source>Packet Delay: --</source>
        <translation>包延时：--</translation>
    </message>
    <message>
        <source>Packet Size: %1 B</source>
        <translation>包大小：%1 B</translation>
    </message>
    <message>
        <source>Packet Delay: %1</source>
        <translation>包延时：%1</translation>
    </message>
    <message>
        <source>Automatic Network Detection</source>
        <translation>自动网络检测</translation>
    </message>
    <message>
        <source>Enable setting the Packet Size value automatically according to the network when the camera is connected.</source>
        <translation>连接相机时根据网络自动设置包大小。</translation>
    </message>
    <message>
        <source>Adaptive Drop Frame</source>
        <translation>自适应丢帧</translation>
    </message>
    <message>
        <source>Enable dropping frame and adding one to the error number in the status bar automatically if packet loss occurs during the transmission of one frame.</source>
        <translation>一帧传输中发生丢包时，自动丢弃该帧并将状态栏中的错误数加一。</translation>
    </message>
    <message>
        <source>Bandwidth Control</source>
        <translation>带宽控制</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Error Code : 0x</source>
        <translation>错误码 : 0x</translation>
    </message>
</context>
<context>
    <name>QOptionsWidget</name>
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
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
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
        <translation>最大图像尺寸：</translation>
    </message>
    <message>
        <source>Image Size Unit:</source>
        <translation>图像尺寸单位：</translation>
    </message>
    <message>
        <source>Image Offset Unit:</source>
        <translation>图像偏移单位：</translation>
    </message>
    <message>
        <source>Pre color processing subsampling:</source>
        <translation>颜色处理前抽样：</translation>
    </message>
    <message>
        <source>Post color processing subsampling:</source>
        <translation>颜色处理后抽样：</translation>
    </message>
    <message>
        <source>Standard binning:</source>
        <translation>标准合并：</translation>
    </message>
    <message>
        <source>Bayer binning:</source>
        <translation>Bayer合并：</translation>
    </message>
    <message>
        <source>Columns:</source>
        <translation>列：</translation>
    </message>
    <message>
        <source>Rows:</source>
        <translation>行：</translation>
    </message>
    <message>
        <source>Image Size:</source>
        <translation>图像尺寸：</translation>
    </message>
    <message>
        <source>Estimated Bandwidth:</source>
        <translation>估计带宽：</translation>
    </message>
    <message>
        <source>ROI Option</source>
        <translation>ROI选项</translation>
    </message>
    <message>
        <source>ROI</source>
        <translation>ROI</translation>
    </message>
    <message>
        <source>Pixel Format</source>
        <translation>像素格式</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>范围</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Binning</source>
        <translation>合并</translation>
    </message>
    <message>
        <source>Packet Size</source>
        <translation>包大小</translation>
    </message>
    <message>
        <source>Packet Delay</source>
        <translation>包延时</translation>
    </message>
    <message>
        <source>Image Information</source>
        <translation>图像信息</translation>
    </message>
    <message>
        <source>Bandwidth Information</source>
        <translation>带宽信息</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Recommended PacketSize Value: %1.</source>
        <translation>推荐包大小：%1。</translation>
    </message>
</context>
<context>
    <name>QRecordingCfg</name>
    <message>
        <source>Normal</source>
        <translation>普通</translation>
    </message>
    <message>
        <source>Better</source>
        <translation>较好</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>最好</translation>
    </message>
    <message>
        <source>Second(s)</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>Minute(s)</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source>Hour(s)</source>
        <translation>小时</translation>
    </message>
    <message>
        <source>Saving Path:</source>
        <translation>保存路径：</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Continuous Capturing</source>
        <translation>连续抓拍</translation>
    </message>
    <message>
        <source>Video Format:</source>
        <translation>视频格式：</translation>
    </message>
    <message>
        <source>Video Quality:</source>
        <translation>视频质量：</translation>
    </message>
    <message>
        <source>Playback Speed:</source>
        <translation>播放速度：</translation>
    </message>
    <message>
        <source>Original Frame Rate</source>
        <translation>原始帧率</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>fps</source>
        <translation>fps</translation>
    </message>
    <message>
        <source>Picture Format:</source>
        <translation>图片格式：</translation>
    </message>
    <message>
        <source>Image Quality:</source>
        <translation>图像质量：</translation>
    </message>
    <message>
        <source>File Naming Rule:</source>
        <translation>文件命名规则：</translation>
    </message>
    <message>
        <source>Prefix:</source>
        <translation>前缀：</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>格式：</translation>
    </message>
    <message>
        <source>Date and Time</source>
        <translation>日期和时间</translation>
    </message>
    <message>
        <source>Increasing No.</source>
        <translation>递增编号</translation>
    </message>
    <message>
        <source>Capturing Mode</source>
        <translation>抓拍模式</translation>
    </message>
    <message>
        <source>Capture by Frame</source>
        <translation>按帧抓拍</translation>
    </message>
    <message>
        <source>Capture Every</source>
        <translation>每隔</translation>
    </message>
    <message>
        <source>Frame(s)</source>
        <translation>帧</translation>
    </message>
    <message>
        <source>Stop Capturing after</source>
        <translation>共抓拍</translation>
    </message>
    <message>
        <source> Frame(s)</source>
        <translation> 帧</translation>
    </message>
    <message>
        <source>Capture by Time</source>
        <translation>按时间抓拍</translation>
    </message>
    <message>
        <source>The saving path in Recording tab doesn&apos;t exist. Please reselect saving path.</source>
        <translation>录像页中的保存路径不存在。请重新选择保存路径。</translation>
    </message>
</context>
<context>
    <name>QRenderManager</name>
    <message>
        <source>Stop acquisition and change the rendering engine to GDI in View -&gt; Rendering Engine.</source>
        <translation>请停止采集，并在 视图 -&gt; 渲染引擎 中将渲染引擎改为GDI。</translation>
    </message>
    <message>
        <source>D3D rendering engine initialization failed.</source>
        <translation>D3D渲染引擎初始化失败。</translation>
    </message>
    <message>
        <source>GDI rendering engine initialization failed.</source>
        <translation>GDI渲染引擎初始化失败。</translation>
    </message>
    <message>
        <source>The live view cannot show the camera&apos;s pixel format. Choose another pixel format to see live video.</source>
        <translation>实时画面无法显示相机当前的像素格式。请选择其他像素格式以查看实时视频。</translation>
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
        <translation>触发选项</translation>
    </message>
    <message>
        <source>Trigger Mode</source>
        <translation>触发模式</translation>
    </message>
    <message>
        <source>Trigger Source</source>
        <translation>触发源</translation>
    </message>
    <message>
        <source>Trigger Activation</source>
        <translation>触发激活方式</translation>
    </message>
    <message>
        <source>Line Option</source>
        <translation>IO选项</translation>
    </message>
    <message>
        <source>Line Mode</source>
        <translation>IO模式</translation>
    </message>
    <message>
        <source>Trigger Delay</source>
        <translation>触发延时</translation>
    </message>
    <message>
        <source>Min. Trigger Delay:</source>
        <translation>最小触发延时：</translation>
    </message>
    <message>
        <source>Max. Trigger Delay:</source>
        <translation>最大触发延时：</translation>
    </message>
    <message>
        <source>Software Triggering</source>
        <translation>软触发</translation>
    </message>
    <message>
        <source>Fixed Interval</source>
        <translation>固定间隔</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
</context>
<context>
    <name>QZelCentralWindow</name>
    <message>
        <source>The video&apos;s path is too long: %1 bytes, at most %2. Choose a shorter folder or file name.</source>
        <translation>视频路径过长：%1 字节，最多 %2 字节。请选择较短的文件夹或文件名。</translation>
    </message>
    <message>
        <source>Nothing can be written into the folder &quot;%1&quot;: it is read-only, missing or not a folder.</source>
        <translation>无法写入文件夹“%1”：该文件夹只读、不存在或不是文件夹。</translation>
    </message>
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
    <message>
        <source>Failed to open the Option window.</source>
        <translation>打开选项窗口失败。</translation>
    </message>
    <message>
        <source>Failed to open the Feature settings window. 
Stop recording first.</source>
        <translation>打开属性设置窗口失败。
请先停止录像。</translation>
    </message>
    <message>
        <source>Failed to open the Feature settings window. Stop capturing first.</source>
        <translation>打开属性设置窗口失败。请先停止抓拍。</translation>
    </message>
    <message>
        <source>Failed to connect camera.</source>
        <translation>连接相机失败。</translation>
    </message>
    <message>
        <source>Failed to connect camera %1.(%2)</source>
        <translation>连接相机%1失败。(%2)</translation>
    </message>
    <message>
        <source>%1 is connected</source>
        <translation>%1 已连接</translation>
    </message>
    <message>
        <source>Failed to set multicast. The camera will be connected in non-multicast mode.</source>
        <translation>设置组播失败。相机将以非组播模式连接。</translation>
    </message>
    <message>
        <source>The GEV driver is enabled.</source>
        <translation>GEV驱动已启用。</translation>
    </message>
    <message>
        <source>The GEV driver is not installed or enabled.</source>
        <translation>GEV驱动未安装或未启用。</translation>
    </message>
    <message>
        <source>The network speed is less than 1.0 Gbps.
Please check the network connection.</source>
        <translation>网络速度低于1.0 Gbps。
请检查网络连接。</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Enable the Jumbo Frame of the network
 adapter first via the NIC
Configurator.</source>
        <translation>请先通过网卡配置工具启用网卡的巨帧。</translation>
    </message>
    <message>
        <source>Failed to disconnect camera %1: %2</source>
        <translation>断开相机%1失败：%2</translation>
    </message>
    <message>
        <source>%1 is disconnected.</source>
        <translation>%1 已断开。</translation>
    </message>
    <message>
        <source>Failed to start acquisition.</source>
        <translation>开始采集失败。</translation>
    </message>
    <message>
        <source>%1 failed to start acquisition. (%2)</source>
        <translation>%1 开始采集失败。(%2)</translation>
    </message>
    <message>
        <source>%1 started acquisition.</source>
        <translation>%1 已开始采集。</translation>
    </message>
    <message>
        <source>%1 failed to stop acquisition. (%2)</source>
        <translation>%1 停止采集失败。(%2)</translation>
    </message>
    <message>
        <source>%1 stopped acquisition.</source>
        <translation>%1 已停止采集。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is offline.</source>
        <translation>“%1”已离线。</translation>
    </message>
    <message>
        <source>Too many packet losses. Please adjust the bandwidth. </source>
        <translation>丢包过多。请调整带宽。</translation>
    </message>
    <message>
        <source>Saving the project file...</source>
        <translation>正在保存工程文件...</translation>
    </message>
    <message>
        <source>Opening the project file...</source>
        <translation>正在打开工程文件...</translation>
    </message>
    <message>
        <source>Failed to load the features of the project file.</source>
        <translation>加载工程文件的属性失败。</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>保存图像</translation>
    </message>
    <message>
        <source>Failed to save the captured image.</source>
        <translation>保存抓拍图像失败。</translation>
    </message>
    <message>
        <source>Failed to save the captured image. (%1)</source>
        <translation>保存抓拍图像失败。(%1)</translation>
    </message>
    <message>
        <source>Picture saved.</source>
        <translation>图片已保存。</translation>
    </message>
    <message>
        <source>Save Recorded Video</source>
        <translation>保存录像</translation>
    </message>
    <message>
        <source>Recording failed.</source>
        <translation>录像失败。</translation>
    </message>
    <message>
        <source>The file name must end in .avi, .mp4 or .raw.</source>
        <translation>文件名必须以 .avi、.mp4 或 .raw 结尾。</translation>
    </message>
    <message>
        <source>Recording failed. (%1)</source>
        <translation>录像失败。(%1)</translation>
    </message>
    <message>
        <source>No picture saved.</source>
        <translation>未保存图片。</translation>
    </message>
    <message>
        <source>Recording failed.No data.</source>
        <translation>录像失败。没有数据。</translation>
    </message>
    <message>
        <source>Video files saved.</source>
        <translation>视频文件已保存。</translation>
    </message>
    <message>
        <source>Save GenICam XML</source>
        <translation>保存GenICam XML</translation>
    </message>
    <message>
        <source>Failed to save the file.</source>
        <translation>保存文件失败。</translation>
    </message>
    <message>
        <source>File saved.</source>
        <translation>文件已保存。</translation>
    </message>
    <message>
        <source>The user manual is not installed. It belongs here:
%1</source>
        <translation>未安装用户手册。它应位于：
%1</translation>
    </message>
    <message>
        <source>No program on this computer opens the user manual. Open this file in a web browser:
%1</source>
        <translation>本计算机上没有可打开用户手册的程序。请用网页浏览器打开此文件：
%1</translation>
    </message>
    <message>
        <source>No font with Chinese characters is installed on this computer, so the Chinese texts show as empty boxes. Install one, for example:
sudo apt install fonts-noto-cjk</source>
        <translation>本计算机上未安装含中文字符的字体，因此中文文字显示为空白方框。请安装一种字体，例如：
sudo apt install fonts-noto-cjk</translation>
    </message>
</context>
<context>
    <name>QZelMainWindow</name>
    <message>
        <source>Stop acquisition first: the rendering engine cannot change while a camera&apos;s picture is shown.</source>
        <translation>请先停止采集：显示相机画面时无法更换渲染引擎。</translation>
    </message>
    <message>
        <source>Available with the D3D rendering engine only.</source>
        <translation>仅在 D3D 渲染引擎下可用。</translation>
    </message>
    <message>
        <source>Stop acquisition first: a project cannot be opened while a camera acquires.</source>
        <translation>请先停止采集：相机采集时无法打开工程。</translation>
    </message>
    <message>
        <source>Stop acquisition first: a project cannot be saved while a camera acquires.</source>
        <translation>请先停止采集：相机采集时无法保存工程。</translation>
    </message>
    <message>
        <source>Open a camera first: a project keeps the settings of the open cameras.</source>
        <translation>请先打开相机：工程保存的是已打开相机的设置。</translation>
    </message>
    <message>
        <source>The project has no file yet: Save asks for one.</source>
        <translation>工程尚无文件：请用“保存”选择文件。</translation>
    </message>
    <message>
        <source>project file(*.yvcfg)</source>
        <translation>工程文件(*.yvcfg)</translation>
    </message>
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
        <source>The project file %1 was deleted or can no longer be read. The cameras stay as they are; Save writes the project to it again.</source>
        <translation>工程文件 %1 已被删除或无法再读取。相机保持现状；保存会将工程重新写入该文件。</translation>
    </message>
    <message>
        <source>Invalid file or the file doesn&apos;t exist.</source>
        <translation>文件无效或文件不存在。</translation>
    </message>
    <message>
        <source>Failed to find the device that matches the project file.</source>
        <translation>未找到与工程文件匹配的设备。</translation>
    </message>
    <message>
        <source>Can&apos;t find the following matching device:</source>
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
        <source>These folders cannot be written (they are missing or read-only, or the disk is full):
%1
The client works, but the language, settings, recent projects and logs kept there are not saved.</source>
        <translation>无法写入以下文件夹（文件夹不存在、只读或磁盘已满）：
%1
客户端可以正常使用，但保存在其中的语言、设置、最近打开的工程和日志都不会被保存。</translation>
    </message>
    <message>
        <source>Please turn off Windows Firewall to ensure
that the client can work properly.</source>
        <translation>请关闭防火墙，以确保客户端正常工作。</translation>
    </message>
    <message>
        <source>Exit the client?</source>
        <translation>是否退出客户端？</translation>
    </message>
</context>
<context>
    <name>QZelToolBar</name>
    <message>
        <source>Rotation needs the D3D rendering engine: close the cameras first, then choose it under View &gt; Rendering Engine.</source>
        <translation>旋转需要 D3D 渲染引擎：请先关闭相机，再在“视图 &gt; 渲染引擎”中选择它。</translation>
    </message>
    <message>
        <source>Rotation needs the D3D rendering engine (View &gt; Rendering Engine).</source>
        <translation>旋转需要 D3D 渲染引擎（视图 &gt; 渲染引擎）。</translation>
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
    <name>ZELActionCommandWidget</name>
    <message>
        <source>GigE Vision Action Command</source>
        <translation>GigE Vision 动作命令</translation>
    </message>
    <message>
        <source>Network Interfaces</source>
        <translation>网络接口</translation>
    </message>
    <message>
        <source>Action Command</source>
        <translation>动作命令</translation>
    </message>
    <message>
        <source>Device Key</source>
        <translation>设备密钥</translation>
    </message>
    <message>
        <source>Group Key</source>
        <translation>组密钥</translation>
    </message>
    <message>
        <source>Group Mask</source>
        <translation>组掩码</translation>
    </message>
    <message>
        <source>Scheduled</source>
        <translation>定时</translation>
    </message>
    <message>
        <source>Benchmark Camera</source>
        <translation>基准相机</translation>
    </message>
    <message>
        <source>Delay Time(ns)</source>
        <translation>延时(ns)</translation>
    </message>
    <message>
        <source>Periodically Send</source>
        <translation>周期发送</translation>
    </message>
    <message>
        <source>Sending Interval(ms)</source>
        <translation>发送间隔(ms)</translation>
    </message>
    <message>
        <source>Request Acknowledgement</source>
        <translation>请求应答</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Stop Sending</source>
        <translation>停止发送</translation>
    </message>
    <message>
        <source>Start Sending</source>
        <translation>开始发送</translation>
    </message>
    <message>
        <source>Searching for the camera in the same subnet with the computer...</source>
        <translation>正在搜索与计算机同一网段的相机...</translation>
    </message>
    <message>
        <source>%1 is invalid: enter a decimal number or a hexadecimal number from 0 to 0xFFFFFFFF.</source>
        <translation>%1 无效：请输入0到0xFFFFFFFF之间的十进制或十六进制数。</translation>
    </message>
    <message>
        <source>Failed to send action command.%1</source>
        <translation>发送动作命令失败。%1</translation>
    </message>
    <message>
        <source>[%1] Status:%2</source>
        <translation>[%1] 状态：%2</translation>
    </message>
</context>
<context>
    <name>ZELCamSelecteWidget</name>
    <message>
        <source>Select Camera</source>
        <translation>选择相机</translation>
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
    <name>ZELFileAccessDialog</name>
    <message>
        <source>Import Progress</source>
        <translation>导入进度</translation>
    </message>
    <message>
        <source>Export Progress</source>
        <translation>导出进度</translation>
    </message>
    <message>
        <source>%1/%2 bytes imported...</source>
        <translation>已导入 %1/%2 字节...</translation>
    </message>
    <message>
        <source>%1/%2 bytes exported...</source>
        <translation>已导出 %1/%2 字节...</translation>
    </message>
    <message>
        <source>File Access</source>
        <translation>文件访问</translation>
    </message>
    <message>
        <source>Device Feature</source>
        <translation>设备属性</translation>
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
        <source>Select File.</source>
        <translation>选择文件。</translation>
    </message>
    <message>
        <source>FileAccess File(*.yvf)</source>
        <translation>文件访问文件(*.yvf)</translation>
    </message>
    <message>
        <source>The file cannot be written: %1</source>
        <translation>无法写入文件：%1</translation>
    </message>
    <message>
        <source>Exported.</source>
        <translation>已导出。</translation>
    </message>
    <message>
        <source>Fail to export.</source>
        <translation>导出失败。</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Imported.</source>
        <translation>已导入。</translation>
    </message>
    <message>
        <source>Fail to import.</source>
        <translation>导入失败。</translation>
    </message>
</context>
<context>
    <name>ZELFileAccessThread</name>
    <message>
        <source>SDK Error:%1</source>
        <translation>SDK错误：%1</translation>
    </message>
</context>
<context>
    <name>ZELReTransmitCfg</name>
    <message>
        <source>Enable Packet Resend Function</source>
        <translation>启用重发包功能</translation>
    </message>
    <message>
        <source>Max. Packet Resending Percent(%)</source>
        <translation>最大重发包比例(%)</translation>
    </message>
    <message>
        <source>Timeout Period (ms)</source>
        <translation>超时时间 (ms)</translation>
    </message>
</context>
<context>
    <name>ZELPropertyTreeDelegate</name>
    <message>
        <source>Execute</source>
        <translation>执行</translation>
    </message>
</context>
<context>
    <name>ZELPropertyTreeModel</name>
    <message>
        <source>Favorites</source>
        <translation>收藏夹</translation>
    </message>
</context>
</TS>
