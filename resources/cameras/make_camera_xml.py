#!/usr/bin/env python3
"""Writes the GenICam XML of the simulated camera models and their register images.

Each model gets <Model>.xml (the GenICam description the camera serves) and
<Model>.defaults (the register contents at power-up, one register a line:
"<address> <length> <i|f|s> <value>", the kind in upper case for a register that a user set
holds). Both are checked in; run this script again
after changing a model:  python3 make_camera_xml.py
"""

import os
import uuid
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

PIX = {
    "Mono8": 0x01080001, "Mono10": 0x01100003, "Mono10Packed": 0x010C0004, "Mono12": 0x01100005,
    "Mono12Packed": 0x010C0006,
    "BayerGR8": 0x01080008, "BayerRG8": 0x01080009, "BayerGB8": 0x0108000A, "BayerBG8": 0x0108000B,
    "BayerGR10": 0x0110000C, "BayerRG10": 0x0110000D, "BayerGB10": 0x0110000E, "BayerBG10": 0x0110000F,
    "BayerGR12": 0x01100010, "BayerRG12": 0x01100011, "BayerGB12": 0x01100012, "BayerBG12": 0x01100013,
    "BayerGR10Packed": 0x010C0026, "BayerRG10Packed": 0x010C0027, "BayerGB10Packed": 0x010C0028,
    "BayerBG10Packed": 0x010C0029, "BayerGR12Packed": 0x010C002A, "BayerRG12Packed": 0x010C002B,
    "BayerGB12Packed": 0x010C002C, "BayerBG12Packed": 0x010C002D,
    "RGB8Packed": 0x02180014, "BGR8Packed": 0x02180015, "YUV422Packed": 0x0210001F, "YUV422_YUYV_Packed": 0x02100032,
}

MONO_FORMATS = ["Mono8", "Mono10", "Mono10Packed", "Mono12", "Mono12Packed"]


def bayer_formats(order):
    """Every Bayer order in every depth, the sensor's own order first: mirroring the image
    (as ReverseX/ReverseY do on real sensors) changes the order."""
    orders = [order] + [o for o in ["GR", "RG", "GB", "BG"] if o != order]
    return [f"Bayer{o}{b}" for o in orders for b in ["8", "10", "10Packed", "12", "12Packed"]]


class Model:
    def __init__(self, name, tooltip, gige, colour, linescan, chunk, hdr, sensor, default_size, bayer="RG",
                 serial_len=16, user_len=16):
        self.name, self.tooltip, self.gige, self.colour = name, tooltip, gige, colour
        self.linescan, self.chunk, self.hdr = linescan, chunk, hdr
        self.sensor, self.default_size, self.bayer = sensor, default_size, bayer
        self.serial_len, self.user_len = serial_len, user_len
        self.nodes = []        # XML text of each node, in order
        self.categories = {}   # category -> list of feature names
        self.order = []        # category order
        self.defaults = []     # (address, length, kind, value)
        self.next_address = 0x10000

    # -- registers -------------------------------------------------------------
    def alloc(self, length, count=1):
        address = self.next_address
        self.next_address += (length * count + 7) // 8 * 8
        return address

    def int_reg(self, name, default=0, length=4, access="RW", sign="Unsigned", cachable="WriteThrough",
                invalidate=(), index=None, repr_=None, visibility="Invisible", description=None):
        """index: (selector, count, stride)"""
        count = index[1] if index else 1
        address = self.alloc(length, count)
        values = default if isinstance(default, list) else [default] * count
        kind = "I" if "UserSetLoad" in invalidate else "i"  # upper case: held by a user set
        for i, v in enumerate(values):
            self.defaults.append((address + i * length, length, kind, v))
        xml = f'<IntReg Name="{name}" NameSpace="Custom">'
        if description:
            xml += f"<Description>{escape(description)}</Description>"
        xml += f"<Visibility>{visibility}</Visibility>"
        for inv in invalidate:
            xml += f"<pInvalidator>{inv}</pInvalidator>"
        xml += f"<Address>0x{address:X}</Address>"
        if index:
            xml += f'<pIndex Offset="{length}">{index[0]}</pIndex>'
        xml += f"<Length>{length}</Length><AccessMode>{access}</AccessMode><pPort>Device</pPort>"
        xml += f"<Cachable>{cachable}</Cachable><Sign>{sign}</Sign><Endianess>LittleEndian</Endianess>"
        if repr_:
            xml += f"<Representation>{repr_}</Representation>"
        xml += "</IntReg>"
        self.nodes.append(xml)
        return address

    def float_reg(self, name, default, access="RW", cachable="WriteThrough", invalidate=(), index=None):
        count = index[1] if index else 1
        address = self.alloc(8, count)
        values = default if isinstance(default, list) else [default] * count
        kind = "F" if "UserSetLoad" in invalidate else "f"
        for i, v in enumerate(values):
            self.defaults.append((address + i * 8, 8, kind, v))
        xml = f'<FloatReg Name="{name}" NameSpace="Custom"><Visibility>Invisible</Visibility>'
        for inv in invalidate:
            xml += f"<pInvalidator>{inv}</pInvalidator>"
        xml += f"<Address>0x{address:X}</Address>"
        if index:
            xml += f'<pIndex Offset="8">{index[0]}</pIndex>'
        xml += f"<Length>8</Length><AccessMode>{access}</AccessMode><pPort>Device</pPort>"
        xml += f"<Cachable>{cachable}</Cachable><Endianess>LittleEndian</Endianess></FloatReg>"
        self.nodes.append(xml)

    def string_reg(self, name, length, access, default="", category=None, display=None, description=None,
                   visibility="Beginner", invalidate=()):
        address = self.alloc(length)
        self.defaults.append((address, length, "s", default))
        xml = f'<StringReg Name="{name}" NameSpace="Standard">'
        xml += self.head(name, display, description, visibility)
        for inv in invalidate:
            xml += f"<pInvalidator>{inv}</pInvalidator>"
        xml += f"<Address>0x{address:X}</Address><Length>{length}</Length><AccessMode>{access}</AccessMode>"
        xml += "<pPort>Device</pPort><Cachable>WriteThrough</Cachable></StringReg>"
        self.nodes.append(xml)
        self.add_to(category, name)

    # -- features --------------------------------------------------------------
    def head(self, name, display, description, visibility, tooltip=None):
        xml = f"<ToolTip>{escape(tooltip or description or display or name)}</ToolTip>"
        xml += f"<Description>{escape(description or display or name)}</Description>"
        xml += f"<DisplayName>{escape(display or name)}</DisplayName>"
        xml += f"<Visibility>{visibility}</Visibility>"
        return xml

    @staticmethod
    def conditions(implemented=None, available=None, locked=None):
        xml = ""
        if implemented:
            xml += f"<pIsImplemented>{implemented}</pIsImplemented>"
        if available:
            xml += f"<pIsAvailable>{available}</pIsAvailable>"
        if locked:
            xml += f"<pIsLocked>{locked}</pIsLocked>"
        return xml

    def add_to(self, category, name):
        if category is None:
            return
        if category not in self.categories:
            self.categories[category] = []
            self.order.append(category)
        self.categories[category].append(name)

    def integer(self, name, category, display=None, description=None, visibility="Beginner", value=None,
                pvalue=None, default=0, access="RW", min_=None, max_=None, pmin=None, pmax=None, inc=None, pinc=None,
                unit=None, repr_="Linear", available=None, locked=None, implemented=None, selected=(), index=None,
                usersets=True, length=4, sign="Unsigned", invalidators=(), streamable=True, cachable="WriteThrough"):
        if pvalue is None and value is None:
            pvalue = name + "_Reg"
            inv = list(invalidators) + (["UserSetLoad"] if usersets else [])
            self.int_reg(pvalue, default, length=length, access=access, sign=sign, invalidate=inv, index=index,
                         cachable=cachable)
        xml = f'<Integer Name="{name}" NameSpace="Standard">' + self.head(name, display, description, visibility)
        xml += self.conditions(implemented, available, locked)
        xml += f"<Streamable>{'Yes' if streamable else 'No'}</Streamable>"
        xml += f"<pValue>{pvalue}</pValue>" if pvalue else f"<Value>{value}</Value>"
        if pmin:
            xml += f"<pMin>{pmin}</pMin>"
        elif min_ is not None:
            xml += f"<Min>{min_}</Min>"
        if pmax:
            xml += f"<pMax>{pmax}</pMax>"
        elif max_ is not None:
            xml += f"<Max>{max_}</Max>"
        if pinc:
            xml += f"<pInc>{pinc}</pInc>"
        elif inc is not None:
            xml += f"<Inc>{inc}</Inc>"
        if unit:
            xml += f"<Unit>{unit}</Unit>"
        xml += f"<Representation>{repr_}</Representation>"
        for s in selected:
            xml += f"<pSelected>{s}</pSelected>"
        xml += "</Integer>"
        self.nodes.append(xml)
        self.add_to(category, name)

    def float_(self, name, category, display=None, description=None, visibility="Beginner", default=0.0,
               min_=0.0, max_=1.0, pmin=None, pmax=None, unit=None, available=None, locked=None, implemented=None,
               pvalue=None, index=None, usersets=True, precision=2, streamable=True):
        if pvalue is None:
            pvalue = name + "_Reg"
            self.float_reg(pvalue, default, invalidate=["UserSetLoad"] if usersets else [], index=index)
        xml = f'<Float Name="{name}" NameSpace="Standard">' + self.head(name, display, description, visibility)
        xml += self.conditions(implemented, available, locked)
        xml += f"<Streamable>{'Yes' if streamable else 'No'}</Streamable>"
        xml += f"<pValue>{pvalue}</pValue>"
        xml += f"<pMin>{pmin}</pMin>" if pmin else f"<Min>{min_}</Min>"
        xml += f"<pMax>{pmax}</pMax>" if pmax else f"<Max>{max_}</Max>"
        if unit:
            xml += f"<Unit>{unit}</Unit>"
        xml += f"<Representation>Linear</Representation><DisplayNotation>Fixed</DisplayNotation>"
        xml += f"<DisplayPrecision>{precision}</DisplayPrecision></Float>"
        self.nodes.append(xml)
        self.add_to(category, name)

    def enum(self, name, category, entries, display=None, description=None, visibility="Beginner", default=None,
             access="RW", available=None, locked=None, implemented=None, selected=(), pvalue=None, index=None,
             usersets=True, streamable=True, cachable="WriteThrough"):
        """entries: list of (name, value[, pIsAvailable[, display]])"""
        if pvalue is None:
            pvalue = name + "_Reg"
            self.int_reg(pvalue, entries[0][1] if default is None else default, access=access,
                         invalidate=["UserSetLoad"] if usersets else [], index=index, cachable=cachable)
        xml = f'<Enumeration Name="{name}" NameSpace="Standard">' + self.head(name, display, description,
                                                                               visibility)
        xml += self.conditions(implemented, available, locked)
        xml += f"<Streamable>{'Yes' if streamable else 'No'}</Streamable>"
        for e in entries:
            ename, evalue = e[0], e[1]
            eavail = e[2] if len(e) > 2 else None
            edisplay = e[3] if len(e) > 3 else ename
            xml += f'<EnumEntry Name="{ename}" NameSpace="Standard"><DisplayName>{escape(edisplay)}</DisplayName>'
            if eavail:
                xml += f"<pIsAvailable>{eavail}</pIsAvailable>"
            xml += f"<Value>{evalue}</Value></EnumEntry>"
        xml += f"<pValue>{pvalue}</pValue>"
        for s in selected:
            xml += f"<pSelected>{s}</pSelected>"
        xml += "</Enumeration>"
        self.nodes.append(xml)
        self.add_to(category, name)

    def boolean(self, name, category, display=None, description=None, visibility="Beginner", default=0,
                available=None, locked=None, implemented=None, pvalue=None, index=None, usersets=True, access="RW",
                streamable=True, cachable="WriteThrough"):
        if pvalue is None:
            pvalue = name + "_Reg"
            self.int_reg(pvalue, default, access=access, invalidate=["UserSetLoad"] if usersets else [],
                         index=index, cachable=cachable)
        xml = f'<Boolean Name="{name}" NameSpace="Standard">' + self.head(name, display, description, visibility)
        xml += self.conditions(implemented, available, locked)
        xml += f"<Streamable>{'Yes' if streamable else 'No'}</Streamable>"
        xml += f"<pValue>{pvalue}</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>"
        self.nodes.append(xml)
        self.add_to(category, name)

    def command(self, name, category, display=None, description=None, visibility="Beginner", available=None,
                locked=None):
        reg = name + "_Reg"
        self.int_reg(reg, 0, access="RW", cachable="NoCache")
        xml = f'<Command Name="{name}" NameSpace="Standard">' + self.head(name, display, description, visibility)
        xml += self.conditions(None, available, locked)
        xml += f"<pValue>{reg}</pValue><CommandValue>1</CommandValue></Command>"
        self.nodes.append(xml)
        self.add_to(category, name)

    # Formula variables name integer or float nodes (a Boolean is read through its register);
    # their names must not be formula constants or functions (E, PI, EXP, LN, ...).
    def knife(self, name, formula, variables, integer=True, category=None, display=None, description=None,
              visibility="Invisible", unit=None, repr_=None):
        tag = "IntSwissKnife" if integer else "SwissKnife"
        xml = f'<{tag} Name="{name}" NameSpace="Custom">'
        if category:
            xml += self.head(name, display, description, visibility)
        else:
            xml += f"<Visibility>{visibility}</Visibility>"
        for var, node in variables:
            xml += f'<pVariable Name="{var}">{node}</pVariable>'
        xml += f"<Formula>{escape(formula)}</Formula>"
        if unit:
            xml += f"<Unit>{unit}</Unit>"
        if repr_:
            xml += f"<Representation>{repr_}</Representation>"
        xml += f"</{tag}>"
        self.nodes.append(xml)
        self.add_to(category, name)

    def bit_converter(self, name, mask, selector):
        """An IntConverter that shows bit <selector> of <mask> as 0 or 1 and writes it back."""
        xml = f'<IntConverter Name="{name}" NameSpace="Custom"><Visibility>Invisible</Visibility>'
        xml += f'<pVariable Name="M">{mask}</pVariable><pVariable Name="S">{selector}</pVariable>'
        xml += f"<FormulaTo>{escape('(FROM) ? (M | (1 << S)) : (M & ~(1 << S))')}</FormulaTo>"
        xml += f"<FormulaFrom>{escape('(M >> S) & 1')}</FormulaFrom>"
        xml += f"<pValue>{mask}</pValue><Slope>Increasing</Slope></IntConverter>"
        self.nodes.append(xml)

    # -- output ----------------------------------------------------------------
    def xml(self):
        guid = uuid.uuid5(uuid.NAMESPACE_DNS, "dorv." + self.name)
        out = ['<?xml version="1.0" encoding="utf-8"?>',
               f'<RegisterDescription ModelName="{self.name}" VendorName="DORV" ToolTip="{escape(self.tooltip)}" '
               'StandardNameSpace="GEV" SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" '
               'MajorVersion="1" MinorVersion="4" SubMinorVersion="2" '
               f'ProductGuid="{guid}" VersionGuid="{uuid.uuid5(guid, "1.4.2")}" '
               'xmlns="http://www.genicam.org/GenApi/Version_1_1" '
               'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
               'xsi:schemaLocation="http://www.genicam.org/GenApi/Version_1_1 '
               'http://www.genicam.org/GenApi/GenApiSchema_Version_1_1.xsd">']
        out.append('  <Category Name="Root" NameSpace="Standard"><DisplayName>Root</DisplayName>'
                   + "".join(f"<pFeature>{c}</pFeature>" for c in self.order) + "</Category>")
        for c in self.order:
            display = {"DeviceControl": "Device Control", "ImageFormatControl": "Image Format Control",
                       "AcquisitionControl": "Acquisition Control", "AnalogControl": "Analog Control",
                       "AutoFunctionControl": "Auto Function Control", "LUTControl": "LUT Control",
                       "DigitalIOControl": "Digital IO Control", "HDRControl": "HDR Control",
                       "ChunkDataControl": "Chunk Data Control", "FrameSpecInfoControl": "Frame Specific Info",
                       "EventControl": "Event Control", "UserSetControl": "User Set Control",
                       "FileAccessControl": "File Access Control",
                       "TransportLayerControl": "Transport Layer Control"}.get(c, c)
            out.append(f'  <Category Name="{c}" NameSpace="Standard"><ToolTip>{display}</ToolTip>'
                       f"<DisplayName>{display}</DisplayName><Visibility>Beginner</Visibility>"
                       + "".join(f"<pFeature>{f}</pFeature>" for f in self.categories[c]) + "</Category>")
        for n in self.nodes:
            out.append("  " + n)
        out.append('  <Port Name="Device" NameSpace="Standard"><ToolTip>Port of the camera</ToolTip></Port>')
        out.append("</RegisterDescription>")
        return "\n".join(out) + "\n"

    def defaults_text(self):
        lines = [f"# Register image of {self.name} at power-up: address length kind value "
                 "(I and F: held by a user set)"]
        for address, length, kind, value in self.defaults:
            lines.append(f"0x{address:X} {length} {kind} {value}")
        return "\n".join(lines) + "\n"


def build(m):
    W, H = m.sensor
    dw, dh = m.default_size
    TL = "TLParamsLocked"
    usb = not m.gige

    # Device control ------------------------------------------------------------
    c = "DeviceControl"
    m.string_reg("DeviceVendorName", 32, "RO", "DORV", c, "Vendor Name", "Name of the manufacturer.")
    m.string_reg("DeviceModelName", 32, "RO", m.name, c, "Model Name", "Model of the device.")
    m.string_reg("DeviceManufacturerInfo", 48, "RO", "DORV simulated camera", c, "Manufacturer Info",
                 "Additional information from the vendor.", "Expert")
    m.string_reg("DeviceVersion", 32, "RO", "V1.0.0", c, "Device Version", "Version of the device.")
    m.string_reg("DeviceFirmwareVersion", 32, "RO", "", c, "Firmware Version", "Version of the firmware.")
    m.string_reg("DeviceSerialNumber", m.serial_len, "RO", "", c, "Serial Number", "Serial number of the device.")
    m.string_reg("DeviceUserID", m.user_len, "RW", "", c, "Device User ID", "User-programmable device identifier.")
    m.enum("DeviceScanType", c, [("Linescan", 1)] if m.linescan else [("Areascan", 0)], "Device Scan Type",
           "Scan type of the sensor.", access="RO", usersets=False, default=1 if m.linescan else 0, locked=TL)
    m.integer("DeviceLinkSpeed", c, "Link Speed", "Speed of the link in Mbps.", "Expert",
              default=1000 if m.gige else 5000, access="RO", min_=0, max_=100000, unit="Mbps", usersets=False,
              repr_="PureNumber")
    # Payload bytes a second the camera's link carries (0: no limit); the camera sets it from its link.
    m.int_reg("LinkCapacity_Reg", 115000000 if m.gige else 380000000, access="RO")
    if usb:
        m.enum("DeviceLinkThroughputLimitMode", c, [("Off", 0), ("On", 1)], "Link Throughput Limit Mode",
               "Limits the bandwidth of the stream to Device Link Throughput Limit.", "Expert", default=0)
        m.integer("DeviceLinkThroughputLimit", c, "Link Throughput Limit",
                  "Largest bandwidth of the stream in bytes per second.", "Expert", default=380000000,
                  min_=10000000, max_=400000000, inc=1, unit="B/s", available="DeviceLinkThroughputLimitMode",
                  repr_="PureNumber")
    m.float_reg("DeviceTemperature_Reg", 41.5, access="RO", cachable="NoCache")
    m.float_("DeviceTemperature", c, "Device Temperature", "Temperature of the sensor board in degrees Celsius.",
             "Expert", pvalue="DeviceTemperature_Reg", min_=-40, max_=125, unit="C", usersets=False, precision=1)
    m.command("DeviceReset", c, "Device Reset", "Resets the device; it is lost until it has restarted.", "Guru")
    m.integer(TL, None, "TL Params Locked", "Locks the transport-layer parameters while grabbing.", "Invisible",
              default=0, min_=0, max_=1, inc=1, usersets=False, cachable="NoCache")

    # Image format ---------------------------------------------------------------
    c = "ImageFormatControl"
    m.integer("SensorWidth", c, "Sensor Width", "Effective width of the sensor.", "Expert", default=W, access="RO",
              min_=0, max_=W, usersets=False)
    m.integer("SensorHeight", c, "Sensor Height", "Effective height of the sensor.", "Expert", default=H,
              access="RO", min_=0, max_=H, usersets=False)
    m.enum("BinningSelector", c, [("Sensor", 0)], "Binning Selector", "Selects where binning is applied.",
           "Expert", selected=["BinningHorizontal", "BinningVertical"])
    m.integer("BinningHorizontal", c, "Binning Horizontal", "Horizontal binning.", "Expert", default=1, min_=1,
              max_=2, inc=1, locked=TL)
    m.integer("BinningVertical", c, "Binning Vertical", "Vertical binning.", "Expert", default=1, min_=1,
              max_=1 if m.linescan else 2, inc=1, locked=TL)
    m.knife("WidthMax", "SW / BH", [("SW", "SensorWidth"), ("BH", "BinningHorizontal")], category=c,
            display="Width Max", description="Largest width for the current binning.", visibility="Expert")
    if m.linescan:
        m.integer("HeightMax", c, "Height Max", "Largest number of lines per frame.", "Expert", default=H,
                  access="RO", min_=0, max_=H, usersets=False)
    else:
        m.knife("HeightMax", "SH / BV", [("SH", "SensorHeight"), ("BV", "BinningVertical")], category=c,
                display="Height Max", description="Largest height for the current binning.", visibility="Expert")
    m.enum("RegionSelector", c, [("Region0", 0)], "Region Selector", "Selects the region of interest.", "Expert",
           selected=["Width", "Height", "OffsetX", "OffsetY"])
    m.knife("WidthLimit", "WM - OX", [("WM", "WidthMax"), ("OX", "OffsetX")])
    m.knife("HeightLimit", "HM - OY", [("HM", "HeightMax"), ("OY", "OffsetY")])
    m.knife("OffsetXLimit", "WM - W", [("WM", "WidthMax"), ("W", "Width")])
    m.knife("OffsetYLimit", "HM - H", [("HM", "HeightMax"), ("H", "Height")])
    m.integer("Width", c, "Width", "Width of the image in pixels.", default=dw, min_=16, pmax="WidthLimit", inc=8,
              unit="px", locked=TL)
    m.integer("Height", c, "Height", "Height of the image in pixels (lines per frame for a line-scan camera).",
              default=dh, min_=1 if m.linescan else 8, pmax="HeightLimit", inc=1 if m.linescan else 2, unit="px",
              locked=TL)
    m.integer("OffsetX", c, "Offset X", "Horizontal offset of the region of interest.", default=(W - dw) // 16 * 8,
              min_=0, pmax="OffsetXLimit", inc=8, unit="px")
    m.integer("OffsetY", c, "Offset Y", "Vertical offset of the region of interest.",
              default=0 if m.linescan else (H - dh) // 4 * 2, min_=0, pmax="OffsetYLimit", inc=2, unit="px",
              implemented=None)
    if m.colour:
        formats = bayer_formats(m.bayer) + ["RGB8Packed", "BGR8Packed", "YUV422Packed", "YUV422_YUYV_Packed"]
        formats = ["Mono8"] + formats
        default_format = f"Bayer{m.bayer}8"
    else:
        formats = MONO_FORMATS
        default_format = "Mono8"
    m.enum("PixelFormat", c, [(f, PIX[f], None, f.replace("Packed", " Packed") if "Packed" in f else f)
                              for f in formats],
           "Pixel Format", "Format of the pixels of the image (GigE Vision codes).", default=PIX[default_format],
           locked=TL)
    m.knife("PixelSizeValue", "(PF >> 16) & 255", [("PF", "PixelFormat")])
    m.enum("PixelSize", c, [("Bpp8", 8), ("Bpp10", 10), ("Bpp12", 12), ("Bpp16", 16), ("Bpp24", 24)],
           "Pixel Size", "Bits per pixel of the current format.", "Expert", pvalue="PixelSizeValue")
    if m.colour:
        m.enum("ImageCompressionMode", c, [("Off", 0), ("JPEG", 1)], "Image Compression Mode",
               "Compresses the frames as JPEG inside the camera.", "Expert", locked=TL)
        m.integer("ImageCompressionQuality", c, "Image Compression Quality", "JPEG quality.", "Expert", default=90,
                  min_=50, max_=100, inc=1, available="ImageCompressionMode")
    m.knife("PayloadSize", "(W * H * ((PF >> 16) & 255)) / 8",
            [("W", "Width"), ("H", "Height"), ("PF", "PixelFormat")], category=c, display="Payload Size",
            description="Bytes of one frame.", visibility="Expert", unit="B", repr_="PureNumber")

    # Acquisition ------------------------------------------------------------------
    c = "AcquisitionControl"
    m.enum("AcquisitionMode", c, [("SingleFrame", 0), ("MultiFrame", 1), ("Continuous", 2)], "Acquisition Mode",
           "Number of frames one start acquires.", default=2, locked=TL)
    m.knife("IsMultiFrame", "M = 1", [("M", "AcquisitionMode")])
    m.integer("AcquisitionFrameCount", c, "Acquisition Frame Count", "Frames of one MultiFrame acquisition.",
              default=10, min_=1, max_=65535, inc=1, available="IsMultiFrame", repr_="PureNumber")
    m.command("AcquisitionStart", c, "Acquisition Start", "Starts the acquisition.")
    m.command("AcquisitionStop", c, "Acquisition Stop", "Stops the acquisition.")
    m.boolean("AcquisitionFrameRateEnable", c, "Acquisition Frame Rate Enable",
              "Limits the frame rate to Acquisition Frame Rate.", default=0)
    m.float_("AcquisitionFrameRate", c, "Acquisition Frame Rate", "Frame rate limit in Hz.", default=30.0,
             min_=0.1, max_=2000.0, unit="Hz")
    exp_max = 100000.0 if m.linescan else 1000000.0
    # The link: the payload bytes a second it carries (0: no limit) and the bytes a frame puts on it.
    if m.gige:
        # Inter-packet delay, in byte times of the link, stretches every packet on the wire.
        m.knife("LinkThroughput", "CAP * (PS + 18.0) / (PS + 18.0 + PD)",
                [("CAP", "LinkCapacity_Reg"), ("PS", "GevSCPSPacketSize"), ("PD", "GevSCPD")], integer=False)
    else:
        m.knife("LinkThroughput", "((M = 1) && ((TL < CAP) || (CAP = 0))) ? TL : CAP",
                [("M", "DeviceLinkThroughputLimitMode"), ("TL", "DeviceLinkThroughputLimit_Reg"),
                 ("CAP", "LinkCapacity_Reg")], integer=False)
    if m.colour:
        # A JPEG frame is about a quarter of the raw payload.
        m.knife("LinkFrameBytes", "CM ? (PAY / 4) : PAY", [("CM", "ImageCompressionMode"), ("PAY", "PayloadSize")])
    else:
        m.knife("LinkFrameBytes", "PAY", [("PAY", "PayloadSize")])
    if m.linescan:
        m.boolean("AcquisitionLineRateEnable", c, "Acquisition Line Rate Enable",
                  "Limits the line rate to Acquisition Line Rate.", default=1)
        m.float_("AcquisitionLineRate", c, "Acquisition Line Rate", "Line rate limit in Hz.", default=10000.0,
                 min_=100.0, max_=80000.0, unit="Hz")
        # Lowest of the line-rate setting, the exposure time (a line is never shorter than its
        # exposure) and the link.
        m.knife("LineRateBySettings",
                "((EN ? ALR : 80000) < (1000000 / EXPT)) ? (EN ? ALR : 80000) : (1000000 / EXPT)",
                [("EN", "AcquisitionLineRateEnable_Reg"), ("ALR", "AcquisitionLineRate"), ("EXPT", "ExposureTime")],
                integer=False)
        m.knife("LineRateByLink", "LT * H / FB", [("LT", "LinkThroughput"), ("H", "Height"), ("FB", "LinkFrameBytes")],
                integer=False)
        m.knife("ResultingLineRate", "((LL > 0) && (LL < LS)) ? LL : LS",
                [("LL", "LineRateByLink"), ("LS", "LineRateBySettings")],
                category=c, display="Resulting Line Rate", description="Line rate the camera reaches in Hz.",
                visibility="Expert", unit="Hz")
        m.knife("ResultingFrameRate", "(((LL > 0) && (LL < LS)) ? LL : LS) / H",
                [("LL", "LineRateByLink"), ("LS", "LineRateBySettings"), ("H", "Height")], integer=False,
                category=c, display="Resulting Frame Rate", description="Frame rate the camera reaches in Hz.",
                visibility="Expert", unit="Hz")
    else:
        # Lowest of the frame-rate setting, the exposure time (a frame is never shorter than its
        # exposure) and the link.
        m.knife("FrameRateBySettings",
                "((EN ? AFR : 2000) < (1000000 / EXPT)) ? (EN ? AFR : 2000) : (1000000 / EXPT)",
                [("EN", "AcquisitionFrameRateEnable_Reg"), ("AFR", "AcquisitionFrameRate"), ("EXPT", "ExposureTime")],
                integer=False)
        m.knife("FrameRateByLink", "LT / FB", [("LT", "LinkThroughput"), ("FB", "LinkFrameBytes")], integer=False)
        m.knife("ResultingFrameRate", "((FL > 0) && (FL < FS)) ? FL : FS",
                [("FL", "FrameRateByLink"), ("FS", "FrameRateBySettings")],
                integer=False, category=c, display="Resulting Frame Rate",
                description="Frame rate the camera reaches in Hz.", visibility="Expert", unit="Hz")
    triggers = [("FrameStart", 0)] + ([("LineStart", 1)] if m.linescan else [])
    m.enum("TriggerSelector", c, triggers, "Trigger Selector", "Selects the trigger to configure.",
           selected=["TriggerMode", "TriggerSource", "TriggerActivation", "TriggerDelay"])
    tindex = ("TriggerSelector", len(triggers), 4)
    m.enum("TriggerMode", c, [("Off", 0), ("On", 1)], "Trigger Mode", "Frames start on the trigger source.",
           index=tindex)
    m.enum("TriggerSource", c, [("Line0", 0), ("Line1", 1), ("Line2", 2), ("Software", 7)], "Trigger Source",
           "Source of the trigger.", default=7, index=tindex)
    m.enum("TriggerActivation", c, [("RisingEdge", 0), ("FallingEdge", 1)], "Trigger Activation",
           "Edge of the trigger signal.", index=tindex)
    m.float_("TriggerDelay", c, "Trigger Delay", "Delay from trigger to exposure in us.", default=0.0, min_=0.0,
             max_=1000000.0, unit="us", index=("TriggerSelector", len(triggers), 8))
    m.knife("SoftwareTriggerReady", "(M = 1) && (S = 7)", [("M", "TriggerMode"), ("S", "TriggerSource")])
    m.command("TriggerSoftware", c, "Trigger Software", "Generates a software trigger.",
              available="SoftwareTriggerReady")
    m.enum("ExposureMode", c, [("Timed", 1), ("TriggerWidth", 2, "TriggerMode")], "Exposure Mode",
           "How the exposure time is set.", "Expert", default=1)
    m.enum("ExposureAuto", c, [("Off", 0), ("Once", 1), ("Continuous", 2)], "Exposure Auto",
           "Automatic exposure.")
    m.knife("ExposureAutoOn", "A <> 0", [("A", "ExposureAuto")])
    m.float_("ExposureTime", c, "Exposure Time", "Exposure time in microseconds.", default=100.0 if m.linescan
             else 10000.0, min_=5.0 if m.linescan else 20.0, max_=exp_max, unit="us", locked="ExposureAutoOn")

    # Analog ---------------------------------------------------------------------
    c = "AnalogControl"
    m.enum("GainAuto", c, [("Off", 0), ("Once", 1), ("Continuous", 2)], "Gain Auto", "Automatic gain.")
    m.knife("GainAutoOn", "A <> 0", [("A", "GainAuto")])
    m.float_("Gain", c, "Gain", "Gain in dB.", default=0.0, min_=0.0, max_=24.0, unit="dB", locked="GainAutoOn")
    m.float_("BlackLevel", c, "Black Level", "Offset added to every pixel, in grey values of an 8-bit pixel.",
             default=0.0, min_=0.0, max_=64.0, unit="DN")
    m.boolean("GammaEnable", c, "Gamma Enable", "Enables gamma correction.", default=0)
    m.enum("GammaSelector", c, [("User", 1), ("sRGB", 2)], "Gamma Selector", "Kind of gamma correction.",
           available="GammaEnable")
    m.knife("GammaUser", "EN && (S = 1)", [("EN", "GammaEnable_Reg"), ("S", "GammaSelector")])
    m.float_("Gamma", c, "Gamma", "Gamma correction.", default=0.7, min_=0.0, max_=4.0, available="GammaUser")
    m.integer("Brightness", c, "Brightness", "Target brightness of the automatic functions.", default=64, min_=0,
              max_=255, inc=1)
    m.boolean("SharpnessEnable", c, "Sharpness Enable", "Enables sharpening.", default=0)
    m.integer("Sharpness", c, "Sharpness", "Strength of sharpening.", default=10, min_=0, max_=100, inc=1,
              available="SharpnessEnable")
    if m.colour:
        m.boolean("HueEnable", c, "Hue Enable", "Enables the hue adjustment.", default=0)
        m.integer("Hue", c, "Hue", "Hue adjustment.", default=128, min_=0, max_=255, inc=1, available="HueEnable")
        m.boolean("SaturationEnable", c, "Saturation Enable", "Enables the saturation adjustment.", default=0)
        m.integer("Saturation", c, "Saturation", "Saturation adjustment.", default=128, min_=0, max_=255, inc=1,
                  available="SaturationEnable")
        m.enum("BalanceWhiteAuto", c, [("Off", 0), ("Once", 1), ("Continuous", 2)], "Balance White Auto",
               "Automatic white balance.")
        m.knife("BalanceWhiteAutoOn", "A <> 0", [("A", "BalanceWhiteAuto")])
        m.enum("BalanceRatioSelector", c, [("Red", 0), ("Green", 1), ("Blue", 2)], "Balance Ratio Selector",
               "Selects the colour channel.", selected=["BalanceRatio"])
        m.integer("BalanceRatio", c, "Balance Ratio", "White balance ratio of the channel (1024 = 1.0).",
                  default=[1400, 1024, 1650], min_=1, max_=16383, inc=1, locked="BalanceWhiteAutoOn",
                  index=("BalanceRatioSelector", 3, 4))

    # Auto function area ---------------------------------------------------------------
    c = "AutoFunctionControl"
    aoi = ("AutoFunctionAOISelector", 2, 4)
    m.enum("AutoFunctionAOISelector", c, [("AOI1", 0), ("AOI2", 1)], "Auto Function AOI Selector",
           "Selects the area the automatic functions measure.", "Expert",
           selected=["AutoFunctionAOIWidth", "AutoFunctionAOIHeight", "AutoFunctionAOIOffsetX",
                     "AutoFunctionAOIOffsetY", "AutoFunctionAOIUsageIntensity", "AutoFunctionAOIUsageWhiteBalance"])
    m.knife("AOIWidthLimit", "WM - OX", [("WM", "WidthMax"), ("OX", "AutoFunctionAOIOffsetX")])
    m.knife("AOIHeightLimit", "HM - OY", [("HM", "HeightMax"), ("OY", "AutoFunctionAOIOffsetY")])
    m.knife("AOIOffsetXLimit", "WM - W", [("WM", "WidthMax"), ("W", "AutoFunctionAOIWidth")])
    m.knife("AOIOffsetYLimit", "HM - H", [("HM", "HeightMax"), ("H", "AutoFunctionAOIHeight")])
    m.integer("AutoFunctionAOIWidth", c, "AOI Width", "Width of the area.", "Expert", default=W // 2, min_=8,
              pmax="AOIWidthLimit", inc=8, index=aoi)
    m.integer("AutoFunctionAOIHeight", c, "AOI Height", "Height of the area.", "Expert",
              default=min(H, dh) // 2 // 2 * 2, min_=2 if not m.linescan else 1, pmax="AOIHeightLimit",
              inc=1 if m.linescan else 2, index=aoi)
    m.integer("AutoFunctionAOIOffsetX", c, "AOI Offset X", "Horizontal offset of the area.", "Expert",
              default=W // 4 // 8 * 8, min_=0, pmax="AOIOffsetXLimit", inc=8, index=aoi)
    m.integer("AutoFunctionAOIOffsetY", c, "AOI Offset Y", "Vertical offset of the area.", "Expert",
              default=0, min_=0, pmax="AOIOffsetYLimit", inc=1 if m.linescan else 2, index=aoi)
    m.boolean("AutoFunctionAOIUsageIntensity", c, "AOI Usage Intensity",
              "The area is used by auto exposure and auto gain.", "Expert", default=[1, 0], index=aoi)
    if m.colour:
        m.boolean("AutoFunctionAOIUsageWhiteBalance", c, "AOI Usage White Balance",
                  "The area is used by auto white balance.", "Expert", default=[1, 0], index=aoi)
    else:
        m.nodes.append('<Boolean Name="AutoFunctionAOIUsageWhiteBalance" NameSpace="Standard">'
                       '<Visibility>Expert</Visibility><pIsImplemented>ColourSensor</pIsImplemented>'
                       '<pValue>AutoFunctionAOIUsageWhiteBalance_Reg</pValue></Boolean>')
        m.int_reg("AutoFunctionAOIUsageWhiteBalance_Reg", 0)
        m.integer("ColourSensor", None, visibility="Invisible", value=0)
        m.add_to(c, "AutoFunctionAOIUsageWhiteBalance")

    # LUT --------------------------------------------------------------------------------
    c = "LUTControl"
    m.enum("LUTSelector", c, [("Luminance", 0)], "LUT Selector", "Selects the lookup table.", "Expert",
           selected=["LUTEnable", "LUTIndex", "LUTValue"])
    m.boolean("LUTEnable", c, "LUT Enable", "Applies the lookup table.", "Expert", default=0)
    m.integer("LUTIndex", c, "LUT Index", "Entry of the lookup table.", "Guru", default=0, min_=0, max_=1023, inc=1,
              usersets=False, selected=["LUTValue"])
    m.integer("LUTValue", c, "LUT Value", "Value of the entry (12 bits).", "Guru",
              default=[i * 4 for i in range(1024)], min_=0, max_=4095, inc=1, index=("LUTIndex", 1024, 4))

    # Digital IO -------------------------------------------------------------------------------
    c = "DigitalIOControl"
    lines = ("LineSelector", 3, 4)
    m.enum("LineSelector", c, [("Line0", 0), ("Line1", 1), ("Line2", 2)], "Line Selector",
           "Selects the physical line.", selected=["LineMode", "LineInverter", "LineStatus", "LineSource"])
    m.knife("LineIsInputOnly", "L = 0", [("L", "LineSelector")])
    m.enum("LineMode", c, [("Input", 0), ("Output", 1)], "Line Mode", "Direction of the line.",
           default=[0, 1, 0], index=lines, locked="LineIsInputOnly")
    m.boolean("LineInverter", c, "Line Inverter", "Inverts the line signal.", "Expert", default=0, index=lines)
    m.boolean("LineStatus", c, "Line Status", "Current level of the line.", "Expert", default=0, index=lines,
              access="RO", usersets=False, streamable=False, cachable="NoCache")
    m.knife("LineIsOutput", "M = 1", [("M", "LineMode")])
    m.enum("LineSource", c, [("Off", 0), ("ExposureActive", 1), ("UserOutput0", 2)], "Line Source",
           "Signal driven on an output line.", default=[0, 1, 0], index=lines, available="LineIsOutput")

    # HDR ----------------------------------------------------------------------------------------
    if m.hdr:
        c = "HDRControl"
        m.boolean("HDREnable", c, "HDR Enable", "Cycles through four exposures.", default=0)
        m.integer("HDRSelector", c, "HDR Selector", "Selects the HDR image (0 to 3).", default=0, min_=0, max_=3,
                  inc=1, available="HDREnable", selected=["HDRGain", "HDRShutter"])
        m.float_("HDRGain", c, "HDR Gain", "Gain of the selected HDR image in dB.", default=[0.0, 4.0, 8.0, 12.0],
                 min_=0.0, max_=24.0, unit="dB", available="HDREnable", index=("HDRSelector", 4, 8))
        m.integer("HDRShutter", c, "HDR Shutter", "Exposure of the selected HDR image in us.",
                  default=[1000, 4000, 16000, 64000], min_=20, max_=1000000, inc=1, unit="us",
                  available="HDREnable", index=("HDRSelector", 4, 4))

    # Embedded information ---------------------------------------------------------------------------
    if m.chunk:
        c = "ChunkDataControl"
        entries = [("Image", 0), ("Timestamp", 1), ("Gain", 2), ("Exposure", 3), ("BrightnessInfo", 4),
                   ("Framecounter", 5), ("ExtTriggerCount", 6), ("LineInputOutput", 7)]
        if m.colour:
            entries.append(("WhiteBalance", 20))
        entries.append(("ROIPosition", 21))
        m.boolean("ChunkModeActive", c, "Chunk Mode Active", "Appends chunk data to every frame.", default=0)
        m.enum("ChunkSelector", c, entries, "Chunk Selector", "Selects the chunk to enable.",
               available="ChunkModeActive", selected=["ChunkEnable"], default=1)
        m.integer("ChunkEnable_Reg", None, visibility="Invisible", pvalue="ChunkEnable_Mask", usersets=False,
                  min_=0, max_=0xFFFFFFFF, repr_="HexNumber")
        m.int_reg("ChunkEnable_Mask", 0x1, invalidate=["UserSetLoad"])
        m.bit_converter("ChunkEnableBit", "ChunkEnable_Reg", "ChunkSelector")
        m.knife("ChunkIsImage", "S = 0", [("S", "ChunkSelector")])
        m.boolean("ChunkEnable", c, "Chunk Enable", "Sends the selected chunk.", pvalue="ChunkEnableBit",
                  available="ChunkModeActive", locked="ChunkIsImage")
    else:
        c = "FrameSpecInfoControl"
        entries = [("Timestamp", 0), ("Gain", 1), ("Exposure", 2), ("BrightnessInfo", 3)]
        if m.colour:
            entries.append(("WhiteBalance", 4))
        entries += [("Framecounter", 5), ("ExtTriggerCount", 6), ("LineInputOutput", 7), ("ROIPosition", 8)]
        m.enum("FrameSpecInfoSelector", c, entries, "Frame Specific Info Selector",
               "Selects the information written into the first bytes of every frame.", selected=["FrameSpecInfo"])
        m.integer("FrameSpecInfo_Reg", None, visibility="Invisible", pvalue="FrameSpecInfo_Mask", usersets=False,
                  min_=0, max_=0x1FF, repr_="HexNumber")
        m.int_reg("FrameSpecInfo_Mask", 0, invalidate=["UserSetLoad"])
        m.bit_converter("FrameSpecInfoBit", "FrameSpecInfo_Reg", "FrameSpecInfoSelector")
        m.boolean("FrameSpecInfo", c, "Frame Specific Info", "Writes the selected information into the frame.",
                  pvalue="FrameSpecInfoBit")

    # Events ------------------------------------------------------------------------------------------
    c = "EventControl"
    events = [("ExposureEnd", 0), ("FrameStart", 1), ("AcquisitionStart", 2), ("AcquisitionEnd", 3)]
    m.enum("EventSelector", c, events, "Event Selector", "Selects the event to report.", "Expert",
           selected=["EventNotification"])
    m.enum("EventNotification", c, [("Off", 0), ("On", 1)], "Event Notification",
           "Reports the selected event to the host.", "Expert", index=("EventSelector", 4, 4))

    # User sets -----------------------------------------------------------------------------------------
    c = "UserSetControl"
    m.enum("UserSetSelector", c, [("Default", 0), ("UserSet1", 1), ("UserSet2", 2)], "User Set Selector",
           "Selects the user set to load or save.", usersets=False)
    m.command("UserSetLoad", c, "User Set Load", "Loads the selected user set.")
    m.knife("UserSetIsUser", "S <> 0", [("S", "UserSetSelector")])
    m.command("UserSetSave", c, "User Set Save", "Saves the current settings to the selected user set.",
              available="UserSetIsUser")
    m.enum("UserSetDefault", c, [("Default", 0), ("UserSet1", 1), ("UserSet2", 2)], "User Set Default",
           "User set loaded at power-up.", usersets=False)

    # File access ----------------------------------------------------------------------------------------
    c = "FileAccessControl"
    m.enum("FileSelector", c, [("UserSet1", 0), ("UserSet2", 1), ("UserData", 2)], "File Selector",
           "Selects the file of the camera's storage.", "Guru", usersets=False,
           selected=["FileSize", "FileOperationSelector"])
    m.enum("FileOperationSelector", c, [("Open", 0), ("Close", 1), ("Read", 2), ("Write", 3)],
           "File Operation Selector", "Operation of File Operation Execute.", "Guru", usersets=False)
    m.enum("FileOpenMode", c, [("Read", 0), ("Write", 1), ("ReadWrite", 2)], "File Open Mode",
           "Mode of the Open operation.", "Guru", usersets=False)
    m.integer("FileAccessOffset", c, "File Access Offset", "Offset of the Read and Write operations.", "Guru",
              default=0, min_=0, max_=1 << 24, inc=1, usersets=False)
    m.integer("FileAccessLength", c, "File Access Length", "Bytes of the Read and Write operations.", "Guru",
              default=0, min_=0, max_=1024, inc=1, usersets=False)
    addr = m.alloc(1024)
    m.nodes.append(f'<Register Name="FileAccessBuffer" NameSpace="Standard"><ToolTip>Data of the file '
                   f'operations.</ToolTip><Description>Data of the file operations.</Description>'
                   f'<DisplayName>File Access Buffer</DisplayName><Visibility>Guru</Visibility>'
                   f'<Address>0x{addr:X}</Address><Length>1024</Length><AccessMode>RW</AccessMode>'
                   f'<pPort>Device</pPort><Cachable>NoCache</Cachable></Register>')
    m.add_to(c, "FileAccessBuffer")
    m.enum("FileOperationStatus", c, [("Success", 0), ("Failure", 1)], "File Operation Status",
           "Result of the last operation.", "Guru", access="RO", usersets=False, cachable="NoCache")
    m.integer("FileOperationResult", c, "File Operation Result", "Bytes read or written by the last operation.",
              "Guru", default=0, access="RO", min_=0, max_=1 << 24, usersets=False, cachable="NoCache")
    m.integer("FileSize", c, "File Size", "Size of the selected file in bytes.", "Guru", default=0, access="RO",
              min_=0, max_=1 << 24, usersets=False, cachable="NoCache", repr_="PureNumber")
    m.command("FileOperationExecute", c, "File Operation Execute", "Runs the selected file operation.", "Guru")

    # Transport layer --------------------------------------------------------------------------------------
    c = "TransportLayerControl"
    if m.gige:
        m.int_reg("GevMACAddrHigh_Reg", 0, access="RO", repr_="HexNumber")
        m.int_reg("GevMACAddrLow_Reg", 0, access="RO", repr_="HexNumber")
        m.knife("GevMACAddress", "(HI << 32) | LO", [("HI", "GevMACAddrHigh_Reg"), ("LO", "GevMACAddrLow_Reg")],
                category=c, display="MAC Address", description="MAC address of the network interface.",
                visibility="Expert", repr_="MACAddress")
        m.boolean("GevCurrentIPConfigurationLLA", c, "Current IP Configuration LLA",
                  "Link-local addressing is on (always).", "Guru", default=1, access="RO", usersets=False)
        m.boolean("GevCurrentIPConfigurationDHCP", c, "Current IP Configuration DHCP", "DHCP is on.", "Guru",
                  default=0, usersets=False, cachable="NoCache")
        m.boolean("GevCurrentIPConfigurationPersistentIP", c, "Current IP Configuration Persistent IP",
                  "The persistent (static) address is used.", "Guru", default=1, usersets=False, cachable="NoCache")
        for name, disp in [("GevCurrentIPAddress", "Current IP Address"), ("GevCurrentSubnetMask",
                                                                           "Current Subnet Mask"),
                           ("GevCurrentDefaultGateway", "Current Default Gateway")]:
            m.integer(name, c, disp, disp + " of the device.", "Expert", default=0, access="RO", min_=0,
                      max_=0xFFFFFFFF, repr_="IPV4Address", usersets=False, cachable="NoCache")
        for name, disp in [("GevPersistentIPAddress", "Persistent IP Address"),
                           ("GevPersistentSubnetMask", "Persistent Subnet Mask"),
                           ("GevPersistentDefaultGateway", "Persistent Default Gateway")]:
            m.integer(name, c, disp, disp + " used at power-up.", "Guru", default=0, min_=0, max_=0xFFFFFFFF,
                      inc=1, repr_="IPV4Address", usersets=False)
        m.integer("GevLinkSpeed", c, "Link Speed", "Speed of the link in Mbps.", "Expert", default=1000,
                  access="RO", min_=0, max_=10000, unit="Mbps", usersets=False)
        m.integer("GevSCPSPacketSize", c, "Packet Size", "Size of the stream packets in bytes.", "Expert",
                  default=1500, min_=576, max_=9000, inc=4, unit="B", locked=TL, usersets=False)
        m.integer("GevSCPD", c, "Packet Delay", "Delay between stream packets in timestamp ticks.", "Expert",
                  default=0, min_=0, max_=100000, inc=1, usersets=False)
        m.integer("GevSCDA", c, "Stream Destination Address", "Address the stream is sent to.", "Guru", default=0,
                  min_=0, max_=0xFFFFFFFF, inc=1, repr_="HexNumber", usersets=False, cachable="NoCache")
        m.integer("GevSCPHostPort", c, "Stream Host Port", "UDP port the stream is sent to.", "Guru",
                  default=0, min_=0, max_=65535, inc=1, usersets=False, cachable="NoCache")
        m.integer("GevSCSP", c, "Stream Source Port", "UDP port the stream is sent from.", "Guru", default=3956,
                  access="RO", min_=0, max_=65535, repr_="HexNumber", usersets=False)
        m.integer("GevHeartbeatTimeout", c, "Heartbeat Timeout", "Heartbeat time-out in ms.", "Guru",
                  default=3000, min_=500, max_=60000, inc=1, unit="ms", usersets=False)
        m.integer("GevTimestampTickFrequency", c, "Timestamp Tick Frequency", "Ticks of the time stamp per second.",
                  "Guru", default=1000000000, access="RO", min_=0, max_=1 << 40, usersets=False, length=8)
        m.command("GevTimestampControlLatch", c, "Timestamp Control Latch",
                  "Latches the time stamp into Timestamp Value.", "Guru")
        m.command("GevTimestampControlReset", c, "Timestamp Control Reset", "Resets the time stamp to 0.", "Guru")
        m.integer("GevTimestampValue", c, "Timestamp Value", "Latched time stamp.", "Guru", default=0, access="RO",
                  min_=0, max_=(1 << 63) - 1, length=8, usersets=False, cachable="NoCache", repr_="PureNumber")
        m.integer("DeviceStreamChannelPacketSize", c, "Stream Channel Packet Size",
                  "Size of the stream packets in bytes.", "Expert", pvalue="GevSCPSPacketSize_Reg", min_=576,
                  max_=9000, inc=4, unit="B", locked=TL)
    else:
        m.integer("DeviceStreamChannelPacketSize", c, "Stream Channel Packet Size",
                  "Bytes of one USB bulk transfer.", "Expert", default=65536, min_=1024, max_=1048576, inc=1024,
                  unit="B", locked=TL, usersets=False)


MODELS = [
    Model("DV-GC2010C", "DORV 2 MP colour GigE area-scan camera", gige=True, colour=True, linescan=False,
          chunk=False, hdr=True, sensor=(1920, 1200), default_size=(1920, 1080), bayer="RG"),
    Model("DV-GM1310M", "DORV 1.3 MP mono GigE area-scan camera", gige=True, colour=False, linescan=False,
          chunk=True, hdr=True, sensor=(1280, 1024), default_size=(1280, 1024)),
    Model("DV-UC2010C", "DORV 2 MP colour USB3 camera", gige=False, colour=True, linescan=False, chunk=True,
          hdr=False, sensor=(1920, 1200), default_size=(1920, 1080), bayer="GB", serial_len=64, user_len=64),
    Model("DV-GL4096M", "DORV 4k mono GigE line-scan camera", gige=True, colour=False, linescan=True, chunk=False,
          hdr=False, sensor=(4096, 8192), default_size=(4096, 512)),
]

if __name__ == "__main__":
    for model in MODELS:
        build(model)
        with open(os.path.join(HERE, model.name + ".xml"), "w", newline="\n") as f:
            f.write(model.xml())
        with open(os.path.join(HERE, model.name + ".defaults"), "w", newline="\n") as f:
            f.write(model.defaults_text())
