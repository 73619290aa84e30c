<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>History</name>
    <message>
        <source>Cannot save the generation history to &quot;%1&quot;: %2</source>
        <extracomment>%1 is the history file&apos;s path, %2 the reason</extracomment>
        <translation>生成履歴を「%1」に保存できません: %2</translation>
    </message>
</context>
<context>
    <name>LineStampApp</name>
    <message>
        <source>Not enough memory to read &quot;%1&quot;</source>
        <translation>「%1」を読み込むためのメモリが足りません</translation>
    </message>
</context>
<context>
    <name>ProcessorText</name>
    <message>
        <source>Not enough memory to fit a picture of %1 x %2 pixels</source>
        <extracomment>%1 x %2 is the size the picture is shrunk or enlarged to</extracomment>
        <translation>%1 x %2 ピクセルの画像を配置するためのメモリが足りません</translation>
    </message>
    <message>
        <source>sheet image</source>
        <extracomment>what is read, named in &quot;Cannot read the %1 ...&quot;</extracomment>
        <translation>元画像</translation>
    </message>
    <message>
        <source>Cannot split the sheet image &quot;%1&quot; into %2 x %3 cells: the grid needs at least one row and one column</source>
        <extracomment>%1 is the sheet&apos;s path, %2 x %3 the rows and columns asked for</extracomment>
        <translation>元画像「%1」を %2 x %3 のマスに分割できません: 少なくとも1行1列が必要です</translation>
    </message>
    <message>
        <source>The sheet image &quot;%1&quot; (%2 x %3 pixels) is too small for a grid of %4 rows and %5 columns</source>
        <extracomment>%1 is the sheet&apos;s path, %2 x %3 its size in pixels, %4 and %5 the rows and columns</extracomment>
        <translation>元画像「%1」(%2 x %3 ピクセル) は小さすぎて、%4行%5列に分割できません</translation>
    </message>
    <message>
        <source>Not enough memory to cut a cell of %1 x %2 pixels from the sheet image &quot;%3&quot;</source>
        <extracomment>%1 x %2 is the cell&apos;s size, %3 the sheet&apos;s path</extracomment>
        <translation>元画像「%3」から %1 x %2 ピクセルのマスを切り出すためのメモリが足りません</translation>
    </message>
    <message>
        <source>Cannot read the %1 &quot;%2&quot;: %3</source>
        <extracomment>%1 is what is read (the sheet image, the first stamp), %2 its path, %3 the reason</extracomment>
        <translation>%1「%2」を読み込めません: %3</translation>
    </message>
    <message>
        <source>it is %1 x %2 pixels, more than the %3 pixels (%4 x %4) that can be processed</source>
        <extracomment>%1 x %2 is the picture&apos;s size, %3 the most pixels taken, %4 the longest side</extracomment>
        <translation>%1 x %2 ピクセルで、処理できる上限の %3 ピクセル (%4 x %4) を超えています</translation>
    </message>
    <message>
        <source>it is %1 x %2 pixels, one side more than %3 times the other: too long and thin to hold a grid of stickers</source>
        <extracomment>%1 x %2 is the picture&apos;s size, %3 how many times longer a side may be</extracomment>
        <translation>%1 x %2 ピクセルで、一辺がもう一辺の %3 倍を超えています。細長すぎてスタンプを並べられません</translation>
    </message>
    <message>
        <source>there is not enough memory to decode its %1 x %2 pixels</source>
        <extracomment>%1 x %2 is the picture&apos;s size</extracomment>
        <translation>%1 x %2 ピクセルを展開するためのメモリが足りません</translation>
    </message>
    <message>
        <source>there is not enough memory to decode it</source>
        <translation>展開するためのメモリが足りません</translation>
    </message>
    <message>
        <source>the image is damaged (the file is cut short)</source>
        <translation>画像が壊れています (ファイルが途中で切れています)</translation>
    </message>
    <message>
        <source>it is not an image in a format that can be read</source>
        <translation>読み込める形式の画像ではありません</translation>
    </message>
    <message>
        <source>its format is %1; PNG, JPEG, BMP, WebP and GIF images can be read</source>
        <extracomment>%1 is the name of the file&apos;s format, such as TIFF</extracomment>
        <translation>%1 形式の画像です。読み込めるのは PNG、JPEG、BMP、WebP、GIF の画像です</translation>
    </message>
    <message>
        <source>the image is damaged (%1)</source>
        <extracomment>%1 is what the decoder found wrong, in its own words</extracomment>
        <translation>画像が壊れています (%1)</translation>
    </message>
    <message>
        <source>the image is damaged or unsupported (%1)</source>
        <extracomment>%1 is the decoder&apos;s own error message</extracomment>
        <translation>画像が壊れているか、対応していない形式です (%1)</translation>
    </message>
    <message>
        <source>it is read from a pipe or device that gives more than %1 MB, more than any image that can be processed</source>
        <extracomment>%1 is the most megabytes read from a pipe</extracomment>
        <translation>パイプまたはデバイスから %1 MB を超えるデータが届きました。処理できる画像の大きさを超えています</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>ファイルではなくフォルダです</translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;: %2</source>
        <extracomment>%1 is the folder&apos;s path, %2 the reason</extracomment>
        <translation>フォルダ「%1」を作成できません: %2</translation>
    </message>
    <message>
        <source>no folder name was given</source>
        <translation>フォルダ名が指定されていません</translation>
    </message>
    <message>
        <source>Cannot write into the folder &quot;%1&quot;: it is a link to another place; give the folder itself</source>
        <extracomment>%1 is the folder&apos;s path</extracomment>
        <translation>フォルダ「%1」には書き込めません: 別の場所へのリンクです。フォルダそのものを指定してください</translation>
    </message>
    <message>
        <source>the file could not be renamed (error %1)</source>
        <extracomment>%1 is the number of a Windows error</extracomment>
        <translation>ファイル名を変更できませんでした (エラー %1)</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <extracomment>why a file cannot be written: its name is taken by a folder</extracomment>
        <translation>同じ名前のフォルダがあります</translation>
    </message>
    <message>
        <source>something other than a file is there</source>
        <translation>同じ名前でファイル以外のものがあります</translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;: every name up to &quot;%1_%2&quot; is taken</source>
        <extracomment>%1 is the folder&apos;s path, %2 the highest number tried as a suffix</extracomment>
        <translation>フォルダ「%1」を作成できません: 「%1_%2」までの名前がすべて使われています</translation>
    </message>
    <message>
        <source>the checksum of a chunk does not match</source>
        <translation>チャンクのチェックサムが一致しません</translation>
    </message>
    <message>
        <source>the checksum of its %1 chunk does not match</source>
        <extracomment>%1 is the four-letter type of a PNG chunk, such as IDAT</extracomment>
        <translation>%1 チャンクのチェックサムが一致しません</translation>
    </message>
    <message>
        <source>the file is cut short</source>
        <translation>ファイルが途中で切れています</translation>
    </message>
    <message>
        <source>Cannot write &quot;%1&quot;: %2</source>
        <extracomment>%1 is the file&apos;s path, %2 the reason</extracomment>
        <translation>「%1」を書き込めません: %2</translation>
    </message>
    <message>
        <source>stamp</source>
        <extracomment>a stamp file read again to make main.png and tab.png, named in &quot;Cannot read the %1 ...&quot;</extracomment>
        <translation>スタンプ</translation>
    </message>
    <message>
        <source>Not enough memory to key the whole sheet image &quot;%1&quot; of %2 x %3 pixels</source>
        <extracomment>%1 is the sheet&apos;s path, %2 x %3 its size</extracomment>
        <translation>元画像「%1」(%2 x %3 ピクセル) 全体の背景を透明にするためのメモリが足りません</translation>
    </message>
</context>
</TS>
