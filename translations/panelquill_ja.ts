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
    <message>
        <source>green</source>
        <translation>緑</translation>
    </message>
    <message>
        <source>magenta</source>
        <translation>マゼンタ</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>青</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>黄</translation>
    </message>
    <message>
        <source>red</source>
        <translation>赤</translation>
    </message>
    <message>
        <source>cyan</source>
        <translation>シアン</translation>
    </message>
    <message>
        <source>the background was not removed: opaque (%1, %2, %3) runs along the drawing&apos;s edges (%4% of its outline)</source>
        <extracomment>%1, %2, %3 are the colour&apos;s red, green and blue, %4 a percentage</extracomment>
        <translation>背景が取り除かれていません: 不透明な (%1, %2, %3) が絵の縁に沿って続いています (輪郭の %4%)</translation>
    </message>
    <message>
        <source>a %1 fringe along the drawing&apos;s edge (%2% of its edge pixels); the key colour was not fully removed (try --clean-edges)</source>
        <extracomment>%1 is a colour&apos;s name (&quot;green&quot;), %2 a percentage</extracomment>
        <translation>絵の縁に%1色のふちが残っています (縁のピクセルの %2%)。背景色が取り切れていません (「エッジをきれいに切り抜く」を試してください)</translation>
    </message>
    <message>
        <source>the inside of the drawing is transparent (a hole %1 times the area of the drawing round it); its fill may have been taken for the key colour</source>
        <extracomment>%1 is how many times the hole&apos;s area is the drawing&apos;s round it (&quot;2.5&quot;)</extracomment>
        <translation>絵の内側が透明になっています (周りの絵の %1 倍の穴)。塗りが背景色とみなされたかもしれません</translation>
    </message>
    <message>
        <source>%1 x %2 pixels</source>
        <extracomment>%1 x %2 is a picture&apos;s width and height</extracomment>
        <translation>%1 x %2 ピクセル</translation>
    </message>
    <message>
        <source>%1, larger than %2 x %3</source>
        <extracomment>%1 is the sticker&apos;s size (&quot;370 x 320 pixels&quot;), %2 x %3 the largest the store takes</extracomment>
        <translation>%1 で、%2 x %3 より大きいです</translation>
    </message>
    <message>
        <source>%1, width and height must be even</source>
        <extracomment>%1 is the sticker&apos;s size (&quot;371 x 320 pixels&quot;)</extracomment>
        <translation>%1 で、幅と高さは偶数でなければなりません</translation>
    </message>
    <message>
        <source>%1, must be %2 x %3</source>
        <extracomment>%1 is the picture&apos;s size (&quot;100 x 100 pixels&quot;), %2 x %3 the size it must have</extracomment>
        <translation>%1 で、%2 x %3 でなければなりません</translation>
    </message>
    <message>
        <source>greyscale, must be RGB colour</source>
        <translation>グレースケールです。RGB カラーでなければなりません</translation>
    </message>
    <message>
        <source>palette colour, RGBA is the safe choice</source>
        <translation>パレットカラーです。RGBA が確実です</translation>
    </message>
    <message>
        <source>not transparent at the corners %1 (the background must be)</source>
        <extracomment>%1 lists the corners&apos; pixel positions, &quot;(0, 0), (369, 0)&quot;</extracomment>
        <translation>四隅のうち %1 が透明ではありません (背景は透明でなければなりません)</translation>
    </message>
    <message>
        <source>not transparent at the corner %1 (the background must be)</source>
        <extracomment>%1 is the corner&apos;s pixel position, &quot;(0, 0)&quot;</extracomment>
        <translation>角 %1 が透明ではありません (背景は透明でなければなりません)</translation>
    </message>
    <message>
        <source>nothing visible, every pixel is transparent</source>
        <translation>何も見えません。すべてのピクセルが透明です</translation>
    </message>
    <message>
        <source>the drawing touches the edge</source>
        <translation>絵が端に接しています</translation>
    </message>
    <message>
        <source>the drawing is %1 px from the edge</source>
        <translation>絵が端から %1 px です</translation>
    </message>
    <message>
        <source>%1 (a margin of about %2 px is advised)</source>
        <extracomment>%1 says where the drawing is (&quot;the drawing touches the edge&quot;), %2 the advised margin</extracomment>
        <translation>%1 (約 %2 px の余白をおすすめします)</translation>
    </message>
    <message>
        <source>%1 bytes, more than %2 (1 MB)</source>
        <extracomment>%1 is the file&apos;s size in bytes, %2 the most the store takes</extracomment>
        <translation>%1 バイトで、%2 (1 MB) を超えています</translation>
    </message>
    <message>
        <source>not a PNG file</source>
        <translation>PNG ファイルではありません</translation>
    </message>
    <message>
        <source>a damaged PNG file (no valid header)</source>
        <translation>壊れた PNG ファイルです (正しいヘッダーがありません)</translation>
    </message>
    <message>
        <source>a damaged PNG file (it cannot be decoded)</source>
        <translation>壊れた PNG ファイルです (展開できません)</translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <extracomment>%1 is a file&apos;s name</extracomment>
        <translation>%1 がありません</translation>
    </message>
    <message>
        <source>%1 stickers, the store takes sets of %2</source>
        <extracomment>%1 is the number of stickers, %2 lists the set sizes (&quot;8, 16, 24, 32 or 40&quot;)</extracomment>
        <translation>スタンプが %1 個です。ストアが受け付けるのは %2 個のセットです</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <extracomment>%1 is the system&apos;s reason</extracomment>
        <translation>読み込めません: %1</translation>
    </message>
    <message>
        <source>cannot be read from the ZIP: %1</source>
        <extracomment>%1 is the reason</extracomment>
        <translation>ZIP から読み込めません: %1</translation>
    </message>
    <message>
        <source>a folder, the ZIP must hold only files at its root</source>
        <translation>フォルダです。ZIP には最上位にファイルだけを入れてください</translation>
    </message>
    <message>
        <source>in a subfolder, the ZIP must hold only files at its root</source>
        <translation>サブフォルダの中にあります。ZIP には最上位にファイルだけを入れてください</translation>
    </message>
    <message>
        <source>not allowed in the upload ZIP (only %1 to %2, %3 and %4)</source>
        <extracomment>%1 to %2 are the first and last sticker names (&quot;01.png&quot;, &quot;40.png&quot;), %3 and %4 main and tab</extracomment>
        <translation>アップロード用 ZIP に入れられません (%1 から %2、%3 と %4 のみ)</translation>
    </message>
    <message>
        <source>%1 bytes, more than the %2 bytes the store accepts for the ZIP</source>
        <extracomment>%1 is the ZIP&apos;s size in bytes, %2 the most the store takes</extracomment>
        <translation>%1 バイトで、ストアが ZIP に受け付ける %2 バイトを超えています</translation>
    </message>
    <message>
        <source>in the ZIP more than once</source>
        <translation>ZIP に複数回入っています</translation>
    </message>
    <message>
        <source> or </source>
        <extracomment>between the last two set sizes in &quot;8, 16, 24, 32 or 40&quot;</extracomment>
        <translation>・</translation>
    </message>
    <message>
        <source>, </source>
        <translation>・</translation>
    </message>
    <message>
        <source>Cannot make the upload ZIP: %1</source>
        <extracomment>%1 is the reason</extracomment>
        <translation>アップロード用 ZIP を作成できません: %1</translation>
    </message>
    <message>
        <source>Cannot read &quot;%1&quot;: %2</source>
        <extracomment>%1 is a file&apos;s path, %2 the system&apos;s reason</extracomment>
        <translation>「%1」を読み込めません: %2</translation>
    </message>
    <message>
        <source>there are no files to put in it</source>
        <translation>入れるファイルがありません</translation>
    </message>
    <message>
        <source>Cannot write the upload ZIP &quot;%1&quot;: %2</source>
        <extracomment>%1 is the ZIP&apos;s path, %2 the reason</extracomment>
        <translation>アップロード用 ZIP「%1」を書き込めません: %2</translation>
    </message>
    <message>
        <source>it would be %1 bytes, more than the %2 bytes the store accepts</source>
        <extracomment>%1 is the ZIP&apos;s size in bytes, %2 the most the store takes</extracomment>
        <translation>%1 バイトになり、ストアが受け付ける %2 バイトを超えます</translation>
    </message>
    <message>
        <source>the image is damaged (its first frame lies outside its logical screen)</source>
        <translation>画像が壊れています (最初のフレームが画面の範囲からはみ出しています)</translation>
    </message>
    <message>
        <source>the background may not have been removed: opaque (%1, %2, %3) runs along the drawing&apos;s edges (%4% of its outline), with square corners; fine if the drawing is a flat shape of that colour</source>
        <extracomment>%1, %2, %3 are the colour&apos;s red, green and blue, %4 a percentage</extracomment>
        <translation>背景が取り除かれていないかもしれません: 不透明な (%1, %2, %3) が角の四角い形で絵の縁に沿って続いています (輪郭の %4%)。その色の平らな図形を描いたのなら問題ありません</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be made small enough for the store: at its lowest quality it takes %2 bytes, more than the %3 bytes allowed</source>
        <extracomment>%1 is the file&apos;s path, %2 its smallest size in bytes, %3 the store&apos;s limit</extracomment>
        <translation>「%1」をストアの上限まで小さくできません：最低の品質でも %2 バイトあり、上限の %3 バイトを超えています</translation>
    </message>
    <message>
        <source>%1, one side must be %2 and the other at most %2</source>
        <extracomment>%1 is the sticker&apos;s size (&quot;500 x 300 pixels&quot;), %2 the side wanted</extracomment>
        <translation>%1、一辺を %2、もう一辺を %2 以下にしてください</translation>
    </message>
    <message>
        <source>neither a PNG nor a WebP file</source>
        <translation>PNGでもWebPでもありません</translation>
    </message>
    <message>
        <source>not a WebP file</source>
        <translation>WebPファイルではありません</translation>
    </message>
    <message>
        <source>%1 bytes, more than the %2 bytes the store takes for a file</source>
        <extracomment>%1 is the file&apos;s size in bytes, %2 the most the store takes</extracomment>
        <translation>%1 バイト、ストアが受け付ける %2 バイトを超えています</translation>
    </message>
    <message>
        <source>a damaged WebP file</source>
        <translation>壊れたWebPファイルです</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <extracomment>%1 and %2 are the fewest and the most stickers a pack may hold</extracomment>
        <translation>%1個から%2個</translation>
    </message>
    <message>
        <source>not allowed in the upload ZIP (only stickers named as %1%2)</source>
        <extracomment>%1 is the first sticker&apos;s name (&quot;01.webp&quot;), %2 the store&apos;s other files or nothing</extracomment>
        <translation>アップロード用ZIPには入れられません（%1 の形の名前のスタンプ%2のみ）</translation>
    </message>
</context>
</TS>
